#pragma once
// The parts of the playlist form. Each part is what changes together (the
// way in, the login, the M3U source, the name, the guide rows, the options,
// the status above the form, the dialog) and has its own notify signal, so
// that an edit re-evaluates only the bindings of the part it changed.
//
// The login, the M3U source, the name, the guide rows and the options hold
// their fields, their setters, their rules and their messages (shown once
// the form was first submitted). The form tells them the way in, takes a
// get.php link that a link field reads, and at the submit asks each for its
// issues and its values. The way in, the status and the dialog show what
// the form's flow decides.

#include "frame/enum_table.h"
#include "sources/input_validation.h"
#include "sources/m3u_store.h"
#include "sources/m3u_text.h"
#include "sources/playlist.h"
#include "sources/playlist_draft.h"
#include "sources/xtream_address.h"
#include "ui/kit/theme.h"

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace torvel {

class AppLocalizations;

enum class PlaylistFormMode { xtream, m3uUrl, m3uFile };
TORVEL_ENUM_TABLE(PlaylistFormMode, {xtream, u"xtream"}, {m3uUrl, u"m3uUrl"}, {m3uFile, u"m3uFile"});

enum class UaChoice { appDefault, vlc, kodi, browser, custom };
TORVEL_ENUM_TABLE(UaChoice, {appDefault, u"appDefault"}, {vlc, u"vlc"}, {kodi, u"kodi"}, {browser, u"browser"},
                  {custom, u"custom"});
// The fixed string of a preset; none for appDefault and custom.
std::optional<QString> userAgentPreset(UaChoice choice);
// The chip's element key: "playlists-ua-default", "playlists-ua-vlc", ...
QString userAgentChipKey(UaChoice choice);

enum class FormField { server, username, password, m3uUrl, m3uFile, name, epg, userAgent };
TORVEL_ENUM_TABLE(FormField, {server, u"server"}, {username, u"username"}, {password, u"password"}, {m3uUrl, u"m3uUrl"},
                  {m3uFile, u"m3uFile"}, {name, u"name"}, {epg, u"epg"}, {userAgent, u"userAgent"});

// Whether an edit from `before` to `after` put more than one character in at
// once (a paste, a text set whole): a typed key puts in one at most. A link
// is read for a login only once it is whole: from such an edit, or when the
// field is left.
bool isWholeEdit(const QString &before, const QString &after);

// A custom user agent, trimmed: empty is none; over 256 characters tooLong;
// a character below 32 or 127 controlChars; any other outside 32..126
// invalid.
Validated<QString> validateCustomUserAgent(const QString &text);
// The message shown under a field for an issue.
QString issueMessage(const AppLocalizations &l10n, InputIssue issue);
// The catch-up correction as shown: "+" when positive, one decimal, a space
// and the hour sign, inside a left-to-right isolate ("+1.5 h", "-2.0 h").
QString correctionText(const AppLocalizations &l10n, double hours);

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

// The messages of a part's fields: none before the form's first submit.
class FieldMessages {
public:
    explicit FieldMessages(const AppLocalizations &l10n) : l10n_(l10n) {}
    void show() { shown_ = true; }
    bool shown() const { return shown_; }
    QString of(const std::optional<InputIssue> &issue) const;

private:
    const AppLocalizations &l10n_;
    bool shown_ = false;
};

// A link field's way to the login: a whole get.php link is offered to the
// form, which fills the login with it (true) or refuses it.
class LoginLinkReader {
public:
    using Taker = std::function<bool(const XtreamLinkLogin &login)>;
    void setTaker(Taker take) { take_ = std::move(take); }
    // True when `text`, whole, is a get.php link that the form took.
    bool offer(const QString &text, bool whole = true) const;

private:
    Taker take_;
};

// What every part shares: its one notify signal, the signal of a typed
// text, and the change of a view that signals only when it differs.
class PlaylistFormPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    using QObject::QObject;

signals:
    void changed();
    // The user typed a text of the part (a link field aside).
    void edited();

protected:
    template <class State>
    void show(State &current, State next)
    {
        if (current == next)
            return;
        current = std::move(next);
        emit changed();
    }
};

// A part with fields: their messages show from the form's first submit on.
class PlaylistFieldsPart : public torvel::PlaylistFormPart {
    Q_OBJECT
    QML_ANONYMOUS
public:
    PlaylistFieldsPart(const AppLocalizations &l10n, QObject *parent) : PlaylistFormPart(parent), messages_(l10n) {}
    void showIssues()
    {
        messages_.show();
        publish();
    }

protected:
    // Shows the part's view again; a changed one signals.
    virtual void publish() = 0;
    FieldMessages messages_;
};

// The way in: which of the three the form edits, the connection section's
// icon for it, and the element a television's form starts in.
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
    // The first actionable element of the way in, where a television's
    // form starts: its first field, the file's button, or the action of the
    // notice that files cannot be picked here.
    Q_PROPERTY(QString firstFieldKey READ firstFieldKey NOTIFY changed)
public:
    struct State {
        QString name;
        QString connectionIcon;
        QString firstFieldKey;
        bool operator==(const State &) const = default;
    };
    using PlaylistFormPart::PlaylistFormPart;
    // The way in; `hasFile`: the file way in shows a file's card.
    void showWay(PlaylistFormMode mode, bool canPickFiles, bool hasFile);

    QString name() const { return state_.name; }
    bool xtream() const { return state_.name == QStringLiteral("xtream"); }
    bool m3uLink() const { return state_.name == QStringLiteral("m3uUrl"); }
    bool m3uFile() const { return state_.name == QStringLiteral("m3uFile"); }
    QString connectionIcon() const { return state_.connectionIcon; }
    QString firstFieldKey() const { return state_.firstFieldKey; }

private:
    State state_;
};

// The Xtream login: its three fields, whether the password is hidden, the
// rules of the fields and their messages. The fields count only while the
// login is the way in. An edited login keeps its stored password while the
// field stays empty, unless the submit found none stored.
class PlaylistXtreamPart : public torvel::PlaylistFieldsPart {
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
    PlaylistXtreamPart(const AppLocalizations &l10n, bool editing, QObject *parent);

    QString serverText() const { return server_; }
    QString usernameText() const { return username_; }
    QString passwordText() const { return password_; }
    bool obscurePassword() const { return obscure_; }
    QString serverMessage() const { return shown_.serverMessage; }
    QString usernameMessage() const { return shown_.usernameMessage; }
    QString passwordMessage() const { return shown_.passwordMessage; }
    void setServerText(const QString &text);
    void setUsernameText(const QString &text);
    void setPasswordText(const QString &text);
    void fillLogin(const QString &server, const QString &username, const QString &password);
    Q_INVOKABLE void showPassword(bool shown);
    // The server field was left: its text is whole.
    Q_INVOKABLE void leaveServerField();

    void setLinkTaker(LoginLinkReader::Taker take) { links_.setTaker(std::move(take)); }
    // Whether the login is the way in.
    void setCounted(bool counted);
    bool storedPasswordMissing() const { return storedPasswordMissing_; }
    void setStoredPasswordMissing(bool missing);

    // The issue of a field of the login now; none while it does not count.
    std::optional<InputIssue> issue(FormField field) const;
    // The issues of the login by field; keeps the values it accepted for
    // draftInto().
    QMap<FormField, InputIssue> validate();
    // The server, username and password the last validate() accepted.
    void draftInto(PlaylistDraft &draft) const;
    // The server's host, the host of what was typed, else "Xtream".
    QString defaultName() const;

private:
    void publish() override;

    LoginLinkReader links_;
    bool editing_ = false;
    bool counted_ = true;
    QString server_, username_, password_;
    bool obscure_ = true;
    bool storedPasswordMissing_ = false;
    Validated<XtreamServer> lastServer_;
    Validated<QString> lastUsername_, lastPassword_;
    State shown_;
};

// The M3U source: the link field, and the picked file or the edited
// playlist's stored one, with their rules and messages. Each counts only
// while it is the way in.
class PlaylistM3uPart : public torvel::PlaylistFieldsPart {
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
    PlaylistM3uPart(const AppLocalizations &l10n, bool canPickFiles, QObject *parent);

    QString urlText() const { return url_; }
    QString urlMessage() const { return shown_.urlMessage; }
    // The picked file's base name (from its path, else its reported name),
    // else the stored file's; empty without one.
    QString fileName() const;
    QString fileMessage() const { return shown_.fileMessage; }
    bool fileCardShown() const { return shown_.fileCardShown; }
    bool fileChooserShown() const { return shown_.fileChooserShown; }
    bool noPickerShown() const { return shown_.noPickerShown; }
    void setUrlText(const QString &text);
    // The link field was left: its text is whole.
    Q_INVOKABLE void leaveUrlField();

    void setLinkTaker(LoginLinkReader::Taker take) { links_.setTaker(std::move(take)); }
    // The link and file of the edited playlist.
    void takeStored(const QString &url, std::optional<QString> filePath);
    void setMode(PlaylistFormMode mode);
    const std::optional<M3uUpload> &pickedFile() const { return picked_; }
    void setPickedFile(M3uUpload file);

    // The issue of the link or the file now; none while it does not count.
    std::optional<InputIssue> issue(FormField field) const;
    // The issues of the source by field; keeps the link it accepted.
    QMap<FormField, InputIssue> validate();
    // The link the last validate() accepted.
    void draftInto(PlaylistDraft &draft) const;
    // The link's host, the file's name without its extension, else "M3U".
    QString defaultName() const;

private:
    void publish() override;

    LoginLinkReader links_;
    bool canPickFiles_ = true;
    PlaylistFormMode mode_ = PlaylistFormMode::m3uUrl;
    QString url_;
    std::optional<M3uUpload> picked_;
    std::optional<QString> storedFile_;
    Validated<QString> lastUrl_;
    State shown_;
};

// The playlist's name, its rule and its message.
class PlaylistNamePart : public torvel::PlaylistFieldsPart {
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
    PlaylistNamePart(const AppLocalizations &l10n, QObject *parent);

    QString text() const { return text_; }
    QString message() const { return shown_.message; }
    void setText(const QString &text);
    std::optional<InputIssue> issue() const;
    // The typed name, cleaned, else `fallback`.
    QString value(const QString &fallback) const;

private:
    void publish() override;

    QString text_;
    State shown_;
};

// The guide rows as a list the screen repeats: each row's link and its
// message (roles "link" and "message"), with the rows' rule and the get.php
// link a row may hold. The rows are places: a removed row takes the last
// place away and the rows after it change their values, so the rows before
// it and their focus stay; typing in a row changes only that row.
class PlaylistGuidePart : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a part of the playlist form")
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY limitsChanged)
    Q_PROPERTY(bool canRemove READ canRemove NOTIFY limitsChanged)
public:
    static constexpr int maxRows = 5;
    enum Role { LinkRole = Qt::UserRole + 1, MessageRole };
    struct Row {
        QString link, message;
        bool operator==(const Row &) const = default;
    };
    PlaylistGuidePart(const AppLocalizations &l10n, QObject *parent);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool canAdd() const { return texts_.size() < maxRows; }
    bool canRemove() const { return texts_.size() >= 2; }
    // The rows' texts as typed.
    const QStringList &texts() const { return texts_; }

    Q_INVOKABLE void edit(int row, const QString &text);
    Q_INVOKABLE void append();
    Q_INVOKABLE void drop(int row);
    // A row was left: its text is whole.
    Q_INVOKABLE void leaveRow(int row);
    // The rows from `links`: the first five, or one empty row.
    void setLinks(const QStringList &links);

    void setLinkTaker(LoginLinkReader::Taker take) { links_.setTaker(std::move(take)); }
    void showIssues();
    // The issue shown under a row: none before the first submit.
    std::optional<InputIssue> rowIssue(int row) const;
    QStringList messages() const;
    // The first row's issue now, and its message once shown.
    std::optional<InputIssue> issue() const;
    QString message() const;
    // The valid links of the rows, in their order.
    QStringList links() const;

signals:
    void limitsChanged();

private:
    void publish();

    FieldMessages messages_;
    LoginLinkReader links_;
    QStringList texts_{QString()};
    QList<Row> rows_;
    bool canAdd_ = false;
    bool canRemove_ = false;
};

// The playback and advanced options: the user agent (with the custom one,
// its rule and its message), the encoding, whether the advanced options are
// open, the live format, the certificate switch, the refresh, the catch-up
// style and its correction.
class PlaylistOptionsPart : public torvel::PlaylistFieldsPart {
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
    Q_PROPERTY(int refreshHours READ refreshHoursValue NOTIFY changed)
    Q_PROPERTY(QString catchupStyleName READ catchupStyleName NOTIFY changed)
    Q_PROPERTY(torvel::PlaylistCorrectionView correction READ correction NOTIFY changed)
public:
    static constexpr double correctionLimitH = 12.0;
    struct State {
        QString userAgentMessage;
        bool loginOptionsShown = false;
        PlaylistCorrectionView correction;
        bool operator==(const State &) const = default;
    };
    PlaylistOptionsPart(const AppLocalizations &l10n, bool advancedOpen, QObject *parent);

    UaChoice uaChoice() const { return uaChoice_; }
    QString userAgentName() const { return enumText(uaChoice_); }
    bool customUserAgent() const { return uaChoice_ == UaChoice::custom; }
    QString customUserAgentText() const { return customUa_; }
    QString userAgentMessage() const { return shown_.userAgentMessage; }
    TextEncoding encoding() const { return encoding_; }
    QString encodingName() const { return enumText(encoding_); }
    bool advancedOpen() const { return advancedOpen_; }
    bool loginOptionsShown() const { return shown_.loginOptionsShown; }
    LiveFormat liveFormat() const { return liveFormat_; }
    QString liveFormatName() const { return enumText(liveFormat_); }
    bool allowBadCert() const { return allowBadCert_; }
    std::optional<std::int64_t> refreshHours() const { return refreshHours_; }
    int refreshHoursValue() const { return int(refreshHours_.value_or(0)); }
    CatchupStyle catchupStyle() const { return catchupStyle_; }
    QString catchupStyleName() const { return enumText(catchupStyle_); }
    double catchupCorrectionH() const { return correctionH_; }
    PlaylistCorrectionView correction() const { return shown_.correction; }
    QString correctionText() const { return shown_.correction.text; }

    void setUaChoice(UaChoice choice);
    void setCustomUserAgentText(const QString &text);
    void setEncoding(TextEncoding encoding);
    void toggleAdvanced();
    void setLiveFormat(LiveFormat format);
    void setAllowBadCert(bool allow);
    void setRefreshHours(std::optional<std::int64_t> hours);
    void setCatchupStyle(CatchupStyle style);
    // -0.5 or +0.5, kept inside -12..12.
    void stepCorrection(int direction);

    Q_INVOKABLE void chooseUserAgent(const QString &name);
    Q_INVOKABLE void chooseEncoding(const QString &name);
    Q_INVOKABLE void flipAdvanced() { toggleAdvanced(); }
    Q_INVOKABLE void chooseLiveFormat(const QString &name);
    // 0 is the application's default.
    Q_INVOKABLE void chooseRefreshHours(int hours);
    Q_INVOKABLE void chooseCatchupStyle(const QString &name);
    Q_INVOKABLE void stepCorrectionBy(int direction) { stepCorrection(direction); }

    // The options of the edited playlist.
    void takeStored(const Playlist &playlist);
    // Whether the login is the way in.
    void setLoginMode(bool login);
    // The custom agent's issue now.
    std::optional<InputIssue> issue() const;
    std::optional<QString> resolvedUserAgent() const;
    void draftInto(PlaylistDraft &draft) const;

private:
    void publish() override;
    // Every change of an option signals; the views that follow from the
    // options signal when they differ.
    void changedOption();
    template <class T>
    void setOption(T &option, T value)
    {
        if (option == value)
            return;
        option = std::move(value);
        changedOption();
    }

    const AppLocalizations &l10n_;
    bool login_ = true;
    UaChoice uaChoice_ = UaChoice::appDefault;
    QString customUa_;
    TextEncoding encoding_ = TextEncoding::utf8;
    bool advancedOpen_ = false;
    LiveFormat liveFormat_ = LiveFormat::ts;
    bool allowBadCert_ = false;
    std::optional<std::int64_t> refreshHours_;
    CatchupStyle catchupStyle_ = CatchupStyle::path;
    double correctionH_ = 0.0;
    State shown_;
};

// What stands above the form and in its footer: the check's progress, the
// notice of its outcome, and the notes of a filled or refused link.
class PlaylistStatusPart : public PlaylistFormPart {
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
    void showState(State next) { show(state_, std::move(next)); }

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
        bool operator==(const State &) const = default;
    };
    using PlaylistFormPart::PlaylistFormPart;
    void showState(State next) { show(state_, std::move(next)); }

    bool shown() const { return state_.name != QStringLiteral("none"); }
    bool unreachable() const { return state_.name == QStringLiteral("unreachable"); }
    QString title() const { return state_.title; }
    QString message() const { return state_.message; }
    bool certificateProblem() const { return state_.certificateProblem; }
    QString icon() const { return state_.certificateProblem ? QStringLiteral("lock") : QStringLiteral("cloudOff"); }

private:
    State state_;
};

} // namespace torvel
