#pragma once
// The home page's rules, free of any view: how many tiles a row shows and
// how wide and high they are, which form each row takes from its watch,
// which sections the page registers and in which order, which row takes the
// first focus on a television, where the freshness pill goes, which body the
// page shows, and where the focus goes when the Continue watching row has
// gone.

#include "frame/device_profile.h"
#include "ui/kit/tile_rules.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace torvel {

// The three kinds of home rows by their tiles.
enum class HomeRowKind { poster, continueWatching, channels };

// The tiles a row shows across the page's maximum width (the kit's
// visibleTileCount with the row's base width and fixed counts).
qreal homeTileCount(FormFactor formFactor, qreal width, HomeRowKind kind);
// One tile's width for that count (tileWidthForColumns).
qreal homeTileWidth(FormFactor formFactor, qreal width, HomeRowKind kind);
// A poster row: the 2:3 artwork, two title-small lines, 34 and one caption
// line, the sizes through the text scale.
qreal posterRowHeight(const LineStyle &titleSmall, const LineStyle &caption, qreal textScale, qreal tileWidth);
// A favorite channels row: one title-small line and 16, at least 72.
qreal channelRowHeight(const LineStyle &titleSmall, qreal textScale);

// What a row's watch has given: a list (and its length), a failure.
struct HomeWatch {
    bool hasList = false;
    int count = 0;
    bool failed = false;
    friend bool operator==(const HomeWatch &, const HomeWatch &) = default;
};

// A failure wins even over an earlier list; no list yet is loading; an
// empty list hides the row.
enum class HomeRowForm { loading, error, hidden, items };
HomeRowForm homeRowForm(const HomeWatch &watch);
QString homeRowFormName(HomeRowForm form);

// The body of the page.
enum class HomeView { loading, noPlaylist, content, nothing };
QString homeViewName(HomeView view);

// Where the freshness pill stands: nowhere, over the hero's top corner, or
// above the rows at the start side.
enum class HomePill { none, overHero, start };
QString homePillName(HomePill pill);

// The row that takes the first focus on a television: none, Continue
// watching ("cw") or the favorite channels ("channels").
enum class HomeAutofocus { none, continueWatching, channels };

struct HomeInputs {
    // The active playlist has been read; its id (none: no playlist).
    bool known = false;
    std::optional<qint64> playlistId;
    bool tv = false;
    // The Continue watching switch (unknown counts as on).
    bool continueOn = true;
    int heroCount = 0;
    // The playlist's last catalog sync failed.
    bool syncFailed = false;
    // The catalog's freshness has been read.
    bool freshnessKnown = false;
    HomeWatch continueWatching;
    HomeWatch channels;
    HomeWatch movies;
    HomeWatch series;
    // The limit-40 movies without their first 20.
    HomeWatch moreMovies;
};

struct HomeLayout {
    HomeView view = HomeView::loading;
    // The registered section keys in order: "hero", "stale", "cw",
    // "channels", "movies", "series".
    QStringList sections;
    HomePill pill = HomePill::none;
    HomeRowForm continueForm = HomeRowForm::hidden;
    HomeRowForm channelsForm = HomeRowForm::hidden;
    HomeRowForm moviesForm = HomeRowForm::hidden;
    // The "series" section's row: "home-series" or "home-more-movies".
    QString seriesRowKey;
    HomeRowForm seriesForm = HomeRowForm::hidden;
    // The section whose row takes the first focus on a television; given
    // before the row's data is looked at, so a hidden row may hold it.
    HomeAutofocus autofocusSection = HomeAutofocus::none;
    friend bool operator==(const HomeLayout &, const HomeLayout &) = default;
};

HomeLayout homeLayoutFor(const HomeInputs &in);

// After the Continue watching row went: the sections that follow "cw" in
// the snapshot, in order, then those before it, nearest first.
QStringList homeRefocusCandidates(const QStringList &snapshot);

} // namespace torvel
