#pragma once
// The parts of the playlist form as the screen sees them. Each part is what
// changes together (the way in, the login, the M3U source, the name, the
// guide rows, the options, the status above the form, the dialog) and has
// its own notify signal, so that an edit re-evaluates only the bindings of
// the part it changed. The form keeps every rule and every value; after each
// change it asks every part to refresh, and a part signals only when what it
// shows is different.

#include "ui/kit/theme.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class PlaylistFormModel;

// A notice of the form as the screen draws it, tinted with its kind's
// tone; `shown` is false without one.
class PlaylistBannerView {
    Q_GADGET
    QML_VALUE_TYPE(playlistBanner)
    Q_PROPERTY(bool shown MEMBER shown CONSTANT)
    // "error", "success" or "info".
    Q_PROPERTY(QString kind MEMBER kind CONSTANT)
    // The kind's colour: a Theme.Tone value for Theme.toneColor().
    Q_PROPERTY(int tone MEMBER tone CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    Q_PROPERTY(QString actionLabel MEMBER actionLabel CONSTANT)
    // The button's action by name ("none", "saveAnyway", ...).
    Q_PROPERTY(QString action MEMBER action CONSTANT)
    Q_PROPERTY(bool hasAction READ hasAction CONSTANT)

public:
    bool shown = false;
    QString kind = QStringLiteral("error");
    int tone = Theme::Danger;
    QString icon = QStringLiteral("error");
    QString title;
    QString message;
    QString actionLabel;
    QString action = QStringLiteral("none");
    bool hasAction() const { return action != QStringLiteral("none"); }
    bool operator==(const PlaylistBannerView &) const = default;
};

// The catch-up correction's stepper: its value and whether it can step
// down or up (it stays inside -12..12 hours).
class PlaylistCorrectionView {
    Q_GADGET
    QML_VALUE_TYPE(playlistCorrection)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(bool canStepDown MEMBER canStepDown CONSTANT)
    Q_PROPERTY(bool canStepUp MEMBER canStepUp CONSTANT)

public:
    QString text;
    bool canStepDown = false;
    bool canStepUp = false;
    bool operator==(const PlaylistCorrectionView &) const = default;
};

// What every part shares: the form it shows, its one notify signal, and the
// refresh that takes a new view and signals only when it differs.
class PlaylistFormPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit PlaylistFormPart(PlaylistFormModel &form);

signals:
    void changed();

protected:
    template <class State>
    void show(State &current, State next)
    {
        if (current == next)
            return;
        current = std::move(next);
        emit changed();
    }
    PlaylistFormModel &form_;
};

// The way in: which of the three the form edits, and the connection
// section's icon for it.
class PlaylistFormModePart : public PlaylistFormPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a part of the playlist form")
    // "xtream", "m3uUrl" or "m3uFile".
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(bool xtream READ xtream NOTIFY changed)
    Q_PROPERTY(bool m3uLink READ m3uLink NOTIFY changed)
    Q_PROPERTY(bool m3uFile READ m3uFile NOTIFY changed)
    // "server", "link", "folder", or "folderOff" for a file without a picker.
    Q_PROPERTY(QString connectionIcon READ connectionIcon NOTIFY changed)
    // The field a television's form starts in.
    Q_PROPERTY(QString firstFieldKey READ firstFieldKey NOTIFY changed)
public:
    struct State {
        QString name;
        QString connectionIcon;
        QString firstFieldKey;
        bool operator==(const State &) const = default;
    };
    using PlaylistFormPart::PlaylistFormPart;
    void refresh();

    QString name() const { return state_.name; }
    bool xtream() const { return state_.name == QStringLiteral("xtream"); }
    bool m3uLink() const { return state_.name == QStringLiteral("m3uUrl"); }
    bool m3uFile() const { return state_.name == QStringLiteral("m3uFile"); }
    QString connectionIcon() const { return state_.connectionIcon; }
    QString firstFieldKey() const { return state_.firstFieldKey; }

private:
    State state_;
};

// The Xtream login: its three fields, whether the password is hidden, and
// the fields' messages.
class PlaylistXtreamFields : public PlaylistFormPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a part of the playlist form")
    Q_PROPERTY(QString serverText READ serverText WRITE setServerText NOTIFY changed)
    Q_PROPERTY(QString usernameText READ usernameText WRITE setUsernameText NOTIFY changed)
    Q_PROPERTY(QString passwordText READ passwordText WRITE setPasswordText NOTIFY changed)
    Q_PROPERTY(bool obscurePassword READ obscurePassword NOTIFY changed)
    Q_PROPERTY(QString serverMessage READ serverMessage NOTIFY changed)
    Q_PROPERTY(QString usernameMessage READ usernameMessage NOTIFY changed)
    Q_PROPERTY(QString passwordMessage READ passwordMessage NOTIFY changed)
public:
    struct State {
        QString server, username, password;
        bool obscurePassword = true;
        QString serverMessage, usernameMessage, passwordMessage;
        bool operator==(const State &) const = default;
    };
    using PlaylistFormPart::PlaylistFormPart;
    void refresh();

    QString serverText() const { return state_.server; }
    QString usernameText() const { return state_.username; }
    QString passwordText() const { return state_.password; }
    bool obscurePassword() const { return state_.obscurePassword; }
    QString serverMessage() const { return state_.serverMessage; }
    QString usernameMessage() const { return state_.usernameMessage; }
    QString passwordMessage() const { return state_.passwordMessage; }
    void setServerText(const QString &text);
    void setUsernameText(const QString &text);
    void setPasswordText(const QString &text);

private:
    State state_;
};

// The M3U source: the link field and the picked or stored file, with their
// messages.
class PlaylistM3uFields : public PlaylistFormPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a part of the playlist form")
    Q_PROPERTY(QString urlText READ urlText WRITE setUrlText NOTIFY changed)
    Q_PROPERTY(QString urlMessage READ urlMessage NOTIFY changed)
    // The file card's name; empty without a file.
    Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
    Q_PROPERTY(QString fileMessage READ fileMessage NOTIFY changed)
    // The file way in: the card of the file it has, the button that
    // chooses one, or the notice that files cannot be picked here.
    Q_PROPERTY(bool fileCardShown READ fileCardShown NOTIFY changed)
    Q_PROPERTY(bool fileChooserShown READ fileChooserShown NOTIFY changed)
    Q_PROPERTY(bool noPickerShown READ noPickerShown NOTIFY changed)
public:
    struct State {
        QString url, urlMessage, fileName, fileMessage;
        bool fileCardShown = false;
        bool fileChooserShown = false;
        bool noPickerShown = false;
        bool operator==(const State &) const = default;
    };
    using PlaylistFormPart::PlaylistFormPart;
    void refresh();

    QString urlText() const { return state_.url; }
    QString urlMessage() const { return state_.urlMessage; }
    QString fileName() const { return state_.fileName; }
    QString fileMessage() const { return state_.fileMessage; }
    bool fileCardShown() const { return state_.fileCardShown; }
    bool fileChooserShown() const { return state_.fileChooserShown; }
    bool noPickerShown() const { return state_.noPickerShown; }
    void setUrlText(const QString &text);

private:
    State state_;
};

// The playlist's name and its message.
class PlaylistNameField : public PlaylistFormPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a part of the playlist form")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
public:
    struct State {
        QString text, message;
        bool operator==(const State &) const = default;
    };
    using PlaylistFormPart::PlaylistFormPart;
    void refresh();

    QString text() const { return state_.text; }
    QString message() const { return state_.message; }
    void setText(const QString &text);

private:
    State state_;
};

// The guide rows as a list the screen repeats: each row's link and its
// message (roles "link" and "message"). The rows are places: a removed row
// takes the last place away and the rows after it change their values, so
// the rows before it and their focus stay; typing in a row changes only
// that row.
class PlaylistGuideRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a part of the playlist form")
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY limitsChanged)
    Q_PROPERTY(bool canRemove READ canRemove NOTIFY limitsChanged)
public:
    enum Role { LinkRole = Qt::UserRole + 1, MessageRole };
    struct Row {
        QString link, message;
        bool operator==(const Row &) const = default;
    };
    explicit PlaylistGuideRows(PlaylistFormModel &form);
    void refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool canAdd() const { return canAdd_; }
    bool canRemove() const { return canRemove_; }
    const QList<Row> &rows() const { return rows_; }

signals:
    void limitsChanged();

private:
    PlaylistFormModel &form_;
    QList<Row> rows_;
    bool canAdd_ = false;
    bool canRemove_ = false;
};

// The playback and advanced options: the user agent (with the custom one
// and its message), the encoding, whether the advanced options are open,
// the live format, the certificate switch, the refresh, the catch-up style
// and its correction.
class PlaylistFormOptions : public PlaylistFormPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a part of the playlist form")
    Q_PROPERTY(QString userAgentName READ userAgentName NOTIFY changed)
    Q_PROPERTY(bool customUserAgent READ customUserAgent NOTIFY changed)
    Q_PROPERTY(QString customUserAgentText READ customUserAgentText WRITE setCustomUserAgentText NOTIFY changed)
    Q_PROPERTY(QString userAgentMessage READ userAgentMessage NOTIFY changed)
    Q_PROPERTY(QString encodingName READ encodingName NOTIFY changed)
    Q_PROPERTY(bool advancedOpen READ advancedOpen NOTIFY changed)
    // The advanced options only a login has (live format, catch-up style).
    Q_PROPERTY(bool loginOptionsShown READ loginOptionsShown NOTIFY changed)
    Q_PROPERTY(QString liveFormatName READ liveFormatName NOTIFY changed)
    Q_PROPERTY(bool allowBadCert READ allowBadCert WRITE setAllowBadCert NOTIFY changed)
    // 0 is the application's default.
    Q_PROPERTY(int refreshHours READ refreshHours NOTIFY changed)
    Q_PROPERTY(QString catchupStyleName READ catchupStyleName NOTIFY changed)
    Q_PROPERTY(torvel::PlaylistCorrectionView correction READ correction NOTIFY changed)
public:
    struct State {
        QString userAgentName, customUserAgent, userAgentMessage, encodingName;
        bool advancedOpen = false;
        bool loginOptionsShown = false;
        QString liveFormatName;
        bool allowBadCert = false;
        int refreshHours = 0;
        QString catchupStyleName;
        PlaylistCorrectionView correction;
        bool operator==(const State &) const = default;
    };
    using PlaylistFormPart::PlaylistFormPart;
    void refresh();

    QString userAgentName() const { return state_.userAgentName; }
    bool customUserAgent() const { return state_.userAgentName == QStringLiteral("custom"); }
    QString customUserAgentText() const { return state_.customUserAgent; }
    QString userAgentMessage() const { return state_.userAgentMessage; }
    QString encodingName() const { return state_.encodingName; }
    bool advancedOpen() const { return state_.advancedOpen; }
    bool loginOptionsShown() const { return state_.loginOptionsShown; }
    QString liveFormatName() const { return state_.liveFormatName; }
    bool allowBadCert() const { return state_.allowBadCert; }
    int refreshHours() const { return state_.refreshHours; }
    QString catchupStyleName() const { return state_.catchupStyleName; }
    PlaylistCorrectionView correction() const { return state_.correction; }
    QString correctionText() const { return state_.correction.text; }
    bool canStepCorrectionDown() const { return state_.correction.canStepDown; }
    bool canStepCorrectionUp() const { return state_.correction.canStepUp; }
    void setCustomUserAgentText(const QString &text);
    void setAllowBadCert(bool allow);

private:
    State state_;
};

// What stands above the form and in its footer: the check's progress, the
// notice of its outcome, and the notes of a filled or refused link.
class PlaylistFormStatus : public PlaylistFormPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a part of the playlist form")
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(torvel::PlaylistBannerView banner READ banner NOTIFY changed)
    Q_PROPERTY(bool linkFilled READ linkFilled NOTIFY changed)
    Q_PROPERTY(bool linkRefused READ linkRefused NOTIFY changed)
public:
    struct State {
        bool checking = false;
        PlaylistBannerView banner;
        bool linkFilled = false;
        bool linkRefused = false;
        bool operator==(const State &) const = default;
    };
    using PlaylistFormPart::PlaylistFormPart;
    void refresh();

    bool checking() const { return state_.checking; }
    PlaylistBannerView banner() const { return state_.banner; }
    bool linkFilled() const { return state_.linkFilled; }
    bool linkRefused() const { return state_.linkRefused; }

private:
    State state_;
};

// The dialog of the flow: none, the duplicate or the unreachable server.
class PlaylistFormDialogPart : public PlaylistFormPart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a part of the playlist form")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool unreachable READ unreachable NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool certificateProblem READ certificateProblem NOTIFY changed)
    // The unreachable dialog's icon: a lock for a certificate problem.
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
public:
    struct State {
        QString name = QStringLiteral("none");
        QString title, message;
        bool certificateProblem = false;
        QString icon = QStringLiteral("cloudOff");
        bool operator==(const State &) const = default;
    };
    using PlaylistFormPart::PlaylistFormPart;
    void refresh();

    bool shown() const { return state_.name != QStringLiteral("none"); }
    bool unreachable() const { return state_.name == QStringLiteral("unreachable"); }
    QString title() const { return state_.title; }
    QString message() const { return state_.message; }
    bool certificateProblem() const { return state_.certificateProblem; }
    QString icon() const { return state_.icon; }

private:
    State state_;
};

} // namespace torvel
