#pragma once
// The pages of the playlist form: adding an Xtream login, adding an M3U link
// or file, and editing a stored playlist. The page reads its location, makes
// the form with that page's title and options (the edit page first loads its
// playlist: loading, gone, or a failed read with a retry), takes the user on
// after a save (a new playlist to its first sync, an edited one back with its
// id), refuses Back while a check runs, and runs the form's focus requests
// after the frame that shows them. The form's labels come from here too.

#include "frame/l10n/l10n_bridge.h"
#include "ui/kit/screen_page.h"
#include "ui/playlists/playlist_form_model.h"
#include "ui/playlists/playlist_loader.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace torvel {

class AppRouter;

// The labels of the form page, with the missing playlist's title and
// message, in the page's language (the chips' labels are in
// PlaylistFormChoices).
class PlaylistFormLabels {
    Q_GADGET
    QML_VALUE_TYPE(playlistFormLabels)
    // The notes of a filled or refused link and of a system without a file
    // picker.
    Q_PROPERTY(torvel::PlaylistBannerView linkFilledNotice MEMBER linkFilledNotice CONSTANT)
    Q_PROPERTY(torvel::PlaylistBannerView linkRefusedNotice MEMBER linkRefusedNotice CONSTANT)
    Q_PROPERTY(torvel::PlaylistBannerView noPickerNotice MEMBER noPickerNotice CONSTANT)
    Q_PROPERTY(QString connection MEMBER connection CONSTANT)
    Q_PROPERTY(QString server MEMBER server CONSTANT)
    Q_PROPERTY(QString serverHint MEMBER serverHint CONSTANT)
    Q_PROPERTY(QString username MEMBER username CONSTANT)
    Q_PROPERTY(QString password MEMBER password CONSTANT)
    // An edited login keeps its password when the field stays empty.
    Q_PROPERTY(QString passwordHint MEMBER passwordHint CONSTANT)
    Q_PROPERTY(QString showPassword MEMBER showPassword CONSTANT)
    Q_PROPERTY(QString m3uLink MEMBER m3uLink CONSTANT)
    Q_PROPERTY(QString m3uLinkHint MEMBER m3uLinkHint CONSTANT)
    Q_PROPERTY(QString chooseFile MEMBER chooseFile CONSTANT)
    Q_PROPERTY(QString chooseAnother MEMBER chooseAnother CONSTANT)
    Q_PROPERTY(QString details MEMBER details CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString nameHint MEMBER nameHint CONSTANT)
    Q_PROPERTY(QString guide MEMBER guide CONSTANT)
    Q_PROPERTY(QString guideHint MEMBER guideHint CONSTANT)
    Q_PROPERTY(QString addEpg MEMBER addEpg CONSTANT)
    Q_PROPERTY(QString removeEpg MEMBER removeEpg CONSTANT)
    Q_PROPERTY(QString playback MEMBER playback CONSTANT)
    Q_PROPERTY(QString userAgent MEMBER userAgent CONSTANT)
    Q_PROPERTY(QString customUaHint MEMBER customUaHint CONSTANT)
    Q_PROPERTY(QString encoding MEMBER encoding CONSTANT)
    Q_PROPERTY(QString advanced MEMBER advanced CONSTANT)
    Q_PROPERTY(QString liveFormat MEMBER liveFormat CONSTANT)
    Q_PROPERTY(QString badCert MEMBER badCert CONSTANT)
    Q_PROPERTY(QString badCertSub MEMBER badCertSub CONSTANT)
    Q_PROPERTY(QString refresh MEMBER refresh CONSTANT)
    Q_PROPERTY(QString catchupStyle MEMBER catchupStyle CONSTANT)
    Q_PROPERTY(QString correction MEMBER correction CONSTANT)
    Q_PROPERTY(QString cancel MEMBER cancel CONSTANT)
    Q_PROPERTY(QString checkSave MEMBER checkSave CONSTANT)
    Q_PROPERTY(QString checking MEMBER checking CONSTANT)
    Q_PROPERTY(QString select MEMBER select CONSTANT)
    Q_PROPERTY(QString back MEMBER back CONSTANT)
    Q_PROPERTY(QString tipPassword MEMBER tipPassword CONSTANT)
    Q_PROPERTY(QString tipSync MEMBER tipSync CONSTANT)
    Q_PROPERTY(QString tipKinds MEMBER tipKinds CONSTANT)
    Q_PROPERTY(QString ok MEMBER ok CONSTANT)
    Q_PROPERTY(QString useAnyway MEMBER useAnyway CONSTANT)
    Q_PROPERTY(QString tryAgain MEMBER tryAgain CONSTANT)
    Q_PROPERTY(QString missingTitle MEMBER missingTitle CONSTANT)
    Q_PROPERTY(QString missingMessage MEMBER missingMessage CONSTANT)

public:
    PlaylistBannerView linkFilledNotice, linkRefusedNotice, noPickerNotice;
    QString connection;
    QString server;
    QString serverHint;
    QString username;
    QString password;
    QString passwordHint;
    QString showPassword;
    QString m3uLink;
    QString m3uLinkHint;
    QString chooseFile;
    QString chooseAnother;
    QString details;
    QString name;
    QString nameHint;
    QString guide;
    QString guideHint;
    QString addEpg;
    QString removeEpg;
    QString playback;
    QString userAgent;
    QString customUaHint;
    QString encoding;
    QString advanced;
    QString liveFormat;
    QString badCert;
    QString badCertSub;
    QString refresh;
    QString catchupStyle;
    QString correction;
    QString cancel;
    QString checkSave;
    QString checking;
    QString select;
    QString back;
    QString tipPassword;
    QString tipSync;
    QString tipKinds;
    QString ok;
    QString useAnyway;
    QString tryAgain;
    QString missingTitle;
    QString missingMessage;
    bool operator==(const PlaylistFormLabels &) const = default;
};

// One chip of a choice of the form: the value it chooses (a name, or the
// refresh's hours), its label and its element key.
class PlaylistFormChoice {
    Q_GADGET
    QML_VALUE_TYPE(playlistFormChoice)
    Q_PROPERTY(QVariant value MEMBER value CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT)

public:
    QVariant value;
    QString label;
    QString key;
    bool operator==(const PlaylistFormChoice &) const = default;
};

// The chips of each choice of the form (PlaylistFormChoice values), in the
// page's language.
class PlaylistFormChoices {
    Q_GADGET
    QML_VALUE_TYPE(playlistFormChoices)
    Q_PROPERTY(QVariantList modes MEMBER modes CONSTANT)
    Q_PROPERTY(QVariantList userAgents MEMBER userAgents CONSTANT)
    Q_PROPERTY(QVariantList encodings MEMBER encodings CONSTANT)
    Q_PROPERTY(QVariantList liveFormats MEMBER liveFormats CONSTANT)
    Q_PROPERTY(QVariantList refreshes MEMBER refreshes CONSTANT)
    Q_PROPERTY(QVariantList catchupStyles MEMBER catchupStyles CONSTANT)

public:
    QVariantList modes, userAgents, encodings, liveFormats, refreshes, catchupStyles;
    bool operator==(const PlaylistFormChoices &) const = default;
};

// The texts of the welcome and add pages.
class AddPlaylistLabels {
    Q_GADGET
    QML_VALUE_TYPE(addPlaylistLabels)
    Q_PROPERTY(QString welcomeTitle MEMBER welcomeTitle CONSTANT)
    Q_PROPERTY(QString welcomeMessage MEMBER welcomeMessage CONSTANT)
    Q_PROPERTY(QString heading MEMBER heading CONSTANT)
    Q_PROPERTY(QString line MEMBER line CONSTANT)
    Q_PROPERTY(QString addTitle MEMBER addTitle CONSTANT)

public:
    QString welcomeTitle, welcomeMessage, heading, line, addTitle;
    bool operator==(const AddPlaylistLabels &) const = default;
};

// Every label of the form page in the language of `l10n`; the missing
// playlist's texts are left empty.
PlaylistFormLabels playlistFormLabels(const AppLocalizations &l10n);
// The chips of the form's choices; the file way in only when files can be
// picked.
PlaylistFormChoices playlistFormChoices(const AppLocalizations &l10n, bool canPickFiles);

// The form pages ("/playlists/add/xtream", "/playlists/add/m3u",
// "/playlists/:id/edit"); the form is made in the language of the page's
// texts once they are set.
class PlaylistFormPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    // What the page shows: the skeleton while its playlist loads, the form,
    // the gone state or the load error.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool missing READ missing NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // The form once there is one.
    Q_PROPERTY(torvel::PlaylistFormModel *form READ form NOTIFY changed)
    Q_PROPERTY(torvel::PlaylistFormLabels labels READ labels NOTIFY changed)
    Q_PROPERTY(torvel::PlaylistFormChoices choices READ choices NOTIFY changed)
    // The note under the guide rows, for the form's way in.
    Q_PROPERTY(QString guideNote READ guideNote NOTIFY guideNoteChanged)
public:
    explicit PlaylistFormPage(QObject *parent = nullptr);
    ~PlaylistFormPage() override;

    enum class View { loading, form, missing, failed };
    View view() const;
    bool loading() const { return view() == View::loading; }
    bool ready() const { return view() == View::form; }
    bool missing() const { return view() == View::missing; }
    bool failed() const { return view() == View::failed; }
    QString guideNote() const;
    PlaylistFormModel *form() const { return form_; }

    PlaylistFormLabels labels() const;
    PlaylistFormChoices choices() const;
    // Back of the window: true when the page keeps it (an open dialog
    // closes; a running check is cancelled).
    Q_INVOKABLE bool handleBack();
    // The footer's "Cancel" and the compact header's arrow: the page goes
    // without a result (not while a check runs).
    Q_INVOKABLE void close();
    // The missing playlist's "Back".
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void retry();

signals:
    void changed();
    void guideNoteChanged();
    // The form asked for the focus of an element key, after a frame.
    void focusRequested(const QString &key);

protected:
    bool canStart() const override { return !pageLocation().isEmpty() && texts(); }
    void start() override;
    void languageChanged() override;

private:
    void makeForm(PlaylistFormParams params);
    void onSaved(qint64 playlistId, bool firstSync);
    void afterFrame(std::function<void()> callback);

    std::weak_ptr<AppRouter> router_;
    PlaylistLoaderModel *loader_ = nullptr;
    PlaylistFormModel *form_ = nullptr;
};

// The welcome and add pages: the ways to add a playlist with their card
// rows for the width they have, the welcome features and the page texts.
class AddPlaylistPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    // The width the cards share; a change of it that keeps the columns
    // changes nothing else.
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY columnsChanged)
    // 2 from 600 pixels of width, 1 below.
    Q_PROPERTY(int columns READ columns NOTIFY columnsChanged)
    // The cards (AddOption values) in their order; a change of the columns keeps them, so the
    // cards and their focus stay.
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
    // The same cards in rows of `columns` (AddOptionRow values); a short
    // last row keeps empty cells (options with an empty key).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY columnsChanged)
    // The welcome features (PlaylistFeature values).
    Q_PROPERTY(QVariantList features READ features NOTIFY changed)
    Q_PROPERTY(torvel::AddPlaylistLabels labels READ labels NOTIFY changed)
public:
    explicit AddPlaylistPage(QObject *parent = nullptr);

    double width() const { return width_; }
    void setWidth(double width);
    int columns() const;
    QVariantList options() const;
    QVariantList rows() const;
    QVariantList features() const;
    AddPlaylistLabels labels() const;

    // A card's activation: its location goes on top of the page.
    Q_INVOKABLE void open(const QString &location);

signals:
    void changed();
    void columnsChanged();

protected:
    void start() override;
    void languageChanged() override;

private:
    double width_ = 0;
    bool canPickFiles_ = false;
    std::weak_ptr<AppRouter> router_;
};

} // namespace torvel
