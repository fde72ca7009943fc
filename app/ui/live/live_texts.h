#pragma once
// The texts of the live TV page and screen, and the value that hands them to
// QML: one field per text, in the language of the texts it was made for.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/l10n/text_catalogue.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

enum class LiveText {
    noPlaylistTitle,
    noPlaylistMessage,
    addPlaylist,
    title,
    fullGuide,
    search,
    guide,
    selectToPreview,
    pickTitle,
    pickText,
    drmTitle,
    drmText,
    drm,
    radio,
    favorites,
    favorite,
    locked,
    fullScreen,
    noInfoTitle,
    noInfoText,
    now,
    upNext,
    noLiveTitle,
    noLiveText,
    managePlaylists,
    noHereTitle,
    noHereText,
    showAll,
    all,
    recent,
    minutesLeft,
    favoriteAdded,
    favoriteRemoved,
    noChannel,
    channelsPanelTitle,
    goneTitle,
    goneMessage,
    progressTitle,
    readyTitle,
    readyMessage,
    switchOpen,
    keepCurrent,
    background,
    retry,
    changeLogin,
    editPlaylist,
    playlists,
    sectionLive,
    sectionMovies,
    sectionSeries,
    stateReady,
    stateLoading,
    stateWaiting,
    loginRefusedTitle,
    noAnswerTitle,
    preparingTitle,
    loginRefusedMessage,
    noAnswerMessage,
    preparingMessage,
};

TORVEL_TEXT_CATALOGUE_OF(LiveText);

inline QString liveText(const AppLocalizations &l10n, LiveText text) { return catalogueText(l10n, text); }

// The live screen's fixed texts in one language, read by QML as
// `screen.labels.title`.
class LiveTexts {
    Q_GADGET
    QML_VALUE_TYPE(liveTexts)
    Q_PROPERTY(QString noPlaylistTitle MEMBER noPlaylistTitle CONSTANT)
    Q_PROPERTY(QString noPlaylistMessage MEMBER noPlaylistMessage CONSTANT)
    Q_PROPERTY(QString addPlaylist MEMBER addPlaylist CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString fullGuide MEMBER fullGuide CONSTANT)
    Q_PROPERTY(QString search MEMBER search CONSTANT)
    Q_PROPERTY(QString guide MEMBER guide CONSTANT)
    Q_PROPERTY(QString selectToPreview MEMBER selectToPreview CONSTANT)
    Q_PROPERTY(QString pickTitle MEMBER pickTitle CONSTANT)
    Q_PROPERTY(QString pickText MEMBER pickText CONSTANT)
    Q_PROPERTY(QString drmTitle MEMBER drmTitle CONSTANT)
    Q_PROPERTY(QString drmText MEMBER drmText CONSTANT)
    Q_PROPERTY(QString drm MEMBER drm CONSTANT)
    Q_PROPERTY(QString radio MEMBER radio CONSTANT)
    Q_PROPERTY(QString favorites MEMBER favorites CONSTANT)
    Q_PROPERTY(QString favorite MEMBER favorite CONSTANT)
    Q_PROPERTY(QString locked MEMBER locked CONSTANT)
    Q_PROPERTY(QString fullScreen MEMBER fullScreen CONSTANT)
    Q_PROPERTY(QString noInfoTitle MEMBER noInfoTitle CONSTANT)
    Q_PROPERTY(QString noInfoText MEMBER noInfoText CONSTANT)
    Q_PROPERTY(QString now MEMBER now CONSTANT)
    Q_PROPERTY(QString upNext MEMBER upNext CONSTANT)
    Q_PROPERTY(QString noLiveTitle MEMBER noLiveTitle CONSTANT)
    Q_PROPERTY(QString noLiveText MEMBER noLiveText CONSTANT)
    Q_PROPERTY(QString managePlaylists MEMBER managePlaylists CONSTANT)
    Q_PROPERTY(QString noHereTitle MEMBER noHereTitle CONSTANT)
    Q_PROPERTY(QString noHereText MEMBER noHereText CONSTANT)
    Q_PROPERTY(QString showAll MEMBER showAll CONSTANT)
    Q_PROPERTY(QString all MEMBER all CONSTANT)
    Q_PROPERTY(QString recent MEMBER recent CONSTANT)
    Q_PROPERTY(QString goneTitle MEMBER goneTitle CONSTANT)
    Q_PROPERTY(QString goneMessage MEMBER goneMessage CONSTANT)
    Q_PROPERTY(QString progressTitle MEMBER progressTitle CONSTANT)
    Q_PROPERTY(QString readyTitle MEMBER readyTitle CONSTANT)
    Q_PROPERTY(QString readyMessage MEMBER readyMessage CONSTANT)
    Q_PROPERTY(QString switchOpen MEMBER switchOpen CONSTANT)
    Q_PROPERTY(QString keepCurrent MEMBER keepCurrent CONSTANT)
    Q_PROPERTY(QString background MEMBER background CONSTANT)
    Q_PROPERTY(QString retry MEMBER retry CONSTANT)
    Q_PROPERTY(QString changeLogin MEMBER changeLogin CONSTANT)
    Q_PROPERTY(QString editPlaylist MEMBER editPlaylist CONSTANT)
    Q_PROPERTY(QString playlists MEMBER playlists CONSTANT)
public:
    // The texts of `texts`' language (English without any); made once per
    // language.
    static const LiveTexts &of(const L10nTexts *texts);
    static LiveTexts make(const AppLocalizations &l10n);

    QString noPlaylistTitle;
    QString noPlaylistMessage;
    QString addPlaylist;
    QString title;
    QString fullGuide;
    QString search;
    QString guide;
    QString selectToPreview;
    QString pickTitle;
    QString pickText;
    QString drmTitle;
    QString drmText;
    QString drm;
    QString radio;
    QString favorites;
    QString favorite;
    QString locked;
    QString fullScreen;
    QString noInfoTitle;
    QString noInfoText;
    QString now;
    QString upNext;
    QString noLiveTitle;
    QString noLiveText;
    QString managePlaylists;
    QString noHereTitle;
    QString noHereText;
    QString showAll;
    QString all;
    QString recent;
    QString goneTitle;
    QString goneMessage;
    QString progressTitle;
    QString readyTitle;
    QString readyMessage;
    QString switchOpen;
    QString keepCurrent;
    QString background;
    QString retry;
    QString changeLogin;
    QString editPlaylist;
    QString playlists;
};

} // namespace torvel
