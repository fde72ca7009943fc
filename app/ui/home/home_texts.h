#pragma once
// The texts of the home page's rows, and the value that hands them to QML:
// one field per text, in the language of the texts it was made for.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/l10n/text_catalogue.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

enum class HomeText {
    seeAll,
    previousPage,
    nextPage,
    rowFailed,
    retry,
    newMovie,
    newSeries,
    play,
    open,
    moreInfo,
    pageOf,
    continueWatching,
    favoriteChannels,
    latestMovies,
    latestSeries,
    moreMovies,
    noPlaylistTitle,
    noPlaylistMessage,
    addPlaylist,
    nothingTitle,
    nothingMessage,
    openLiveTv,
    couldNotLoad,
};

TORVEL_TEXT_CATALOGUE_OF(HomeText);

inline QString homeText(const AppLocalizations &l10n, HomeText text) { return catalogueText(l10n, text); }

// The rows' fixed texts in one language, read by QML as
// `row.texts.seeAll` (a HomeRowState's `labels`).
class HomeRowTexts {
    Q_GADGET
    QML_VALUE_TYPE(homeRowTexts)
    Q_PROPERTY(QString seeAll MEMBER seeAll CONSTANT)
    Q_PROPERTY(QString previousPage MEMBER previousPage CONSTANT)
    Q_PROPERTY(QString nextPage MEMBER nextPage CONSTANT)
    Q_PROPERTY(QString rowFailed MEMBER rowFailed CONSTANT)
    Q_PROPERTY(QString retry MEMBER retry CONSTANT)

public:
    QString seeAll;
    QString previousPage;
    QString nextPage;
    QString rowFailed;
    QString retry;

    // The texts in the language of `texts` (English without any).
    static HomeRowTexts of(const L10nTexts *texts);
    bool operator==(const HomeRowTexts &) const = default;
};

// The page's own texts in one language: the row titles and the no-playlist
// and nothing-here panels.
class HomePageTexts {
    Q_GADGET
    QML_VALUE_TYPE(homePageTexts)
    Q_PROPERTY(QString continueWatching MEMBER continueWatching CONSTANT)
    Q_PROPERTY(QString favoriteChannels MEMBER favoriteChannels CONSTANT)
    Q_PROPERTY(QString latestMovies MEMBER latestMovies CONSTANT)
    Q_PROPERTY(QString latestSeries MEMBER latestSeries CONSTANT)
    Q_PROPERTY(QString moreMovies MEMBER moreMovies CONSTANT)
    Q_PROPERTY(QString noPlaylistTitle MEMBER noPlaylistTitle CONSTANT)
    Q_PROPERTY(QString noPlaylistMessage MEMBER noPlaylistMessage CONSTANT)
    Q_PROPERTY(QString addPlaylist MEMBER addPlaylist CONSTANT)
    Q_PROPERTY(QString nothingTitle MEMBER nothingTitle CONSTANT)
    Q_PROPERTY(QString nothingMessage MEMBER nothingMessage CONSTANT)
    Q_PROPERTY(QString openLiveTv MEMBER openLiveTv CONSTANT)

public:
    QString continueWatching, favoriteChannels, latestMovies, latestSeries, moreMovies, noPlaylistTitle,
        noPlaylistMessage, addPlaylist, nothingTitle, nothingMessage, openLiveTv;

    static HomePageTexts make(const AppLocalizations &l10n);
    bool operator==(const HomePageTexts &) const = default;
};

// The hero's fixed texts in one language (the page buttons share the
// rows'); "n of m" is HeroCarousel.dotLabel.
class HeroTexts {
    Q_GADGET
    QML_VALUE_TYPE(heroTexts)
    Q_PROPERTY(QString newMovie MEMBER newMovie CONSTANT)
    Q_PROPERTY(QString newSeries MEMBER newSeries CONSTANT)
    Q_PROPERTY(QString play MEMBER play CONSTANT)
    Q_PROPERTY(QString open MEMBER open CONSTANT)
    Q_PROPERTY(QString moreInfo MEMBER moreInfo CONSTANT)
    Q_PROPERTY(QString previousPage MEMBER previousPage CONSTANT)
    Q_PROPERTY(QString nextPage MEMBER nextPage CONSTANT)

public:
    QString newMovie;
    QString newSeries;
    QString play;
    QString open;
    QString moreInfo;
    QString previousPage;
    QString nextPage;

    static HeroTexts of(const AppLocalizations &l10n);
    bool operator==(const HeroTexts &) const = default;
};

} // namespace torvel
