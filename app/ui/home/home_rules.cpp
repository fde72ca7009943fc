/*
 * Decides what the home page shows from a plain snapshot of its data, and how large its tiles and
 * rows are. homeLayoutFor is the centre: it settles the cases without a playlist first, turns each
 * watch into a row form through homeRowForm, then registers the sections in page order and derives
 * the view from whether there are any. The functions keep no state, so equal inputs give equal
 * layouts. The sizing functions stand apart and lean on the kit's tile rules.
 */
#include "ui/home/home_rules.h"

#include <algorithm>

namespace torvel {

namespace {

struct HomeRowBase {
    qreal base;
    qreal phone;
    qreal tv;
};

// Gives the base tile width and the fixed phone and television counts of a kind. A fractional
// count such as 3.2 stands for three whole tiles and part of a fourth. A value outside the
// enumerators gets the poster numbers.
HomeRowBase homeRowBaseOf(HomeRowKind kind)
{
    switch (kind) {
    case HomeRowKind::poster: return {176, 3.2, 5};
    case HomeRowKind::continueWatching: return {320, 1.8, 3.5};
    case HomeRowKind::channels: return {300, 1.6, 4};
    }
    return {176, 3.2, 5};
}

} // namespace

qreal homeTileCount(FormFactor formFactor, qreal width, HomeRowKind kind)
{
    const HomeRowBase b = homeRowBaseOf(kind);
    return visibleTileCount(formFactor, width, b.base, b.phone, b.tv);
}

qreal homeTileWidth(FormFactor formFactor, qreal width, HomeRowKind kind)
{
    return tileWidthForColumns(width, homeTileCount(formFactor, width, kind));
}

// With a tile 200 wide, scaled title lines of 20 and a caption line of 16, the height is 300 + 40
// + 34 + 16 = 390. The artwork and the 34 do not grow with the text scale.
qreal posterRowHeight(const LineStyle &titleSmall, const LineStyle &caption, qreal textScale, qreal tileWidth)
{
    return tileWidth * 3 / 2 + 2 * scaledLineHeight(titleSmall, textScale) + 34 + scaledLineHeight(caption, textScale);
}

// A scaled line of 40 gives 56 and so stays at 72; a line of 60 gives 76.
qreal channelRowHeight(const LineStyle &titleSmall, qreal textScale)
{
    return std::max<qreal>(72, scaledLineHeight(titleSmall, textScale) + 16);
}

HomeRowForm homeRowForm(const HomeWatch &watch)
{
    if (watch.failed)
        return HomeRowForm::error;
    if (!watch.hasList)
        return HomeRowForm::loading;
    return watch.count > 0 ? HomeRowForm::items : HomeRowForm::hidden;
}

// The name functions have no default case; a value outside the enumerators ends in an empty
// string.
QString homeRowFormName(HomeRowForm form)
{
    switch (form) {
    case HomeRowForm::loading: return QStringLiteral("loading");
    case HomeRowForm::error: return QStringLiteral("error");
    case HomeRowForm::hidden: return QStringLiteral("hidden");
    case HomeRowForm::items: return QStringLiteral("items");
    }
    return {};
}

QString homeViewName(HomeView view)
{
    switch (view) {
    case HomeView::loading: return QStringLiteral("loading");
    case HomeView::noPlaylist: return QStringLiteral("noPlaylist");
    case HomeView::content: return QStringLiteral("content");
    case HomeView::nothing: return QStringLiteral("nothing");
    }
    return {};
}

QString homePillName(HomePill pill)
{
    switch (pill) {
    case HomePill::none: return QStringLiteral("none");
    // This name differs from its enumerator: "hero", not "overHero".
    case HomePill::overHero: return QStringLiteral("hero");
    case HomePill::start: return QStringLiteral("start");
    }
    return {};
}

// The two early returns leave the sections empty, the row forms hidden and seriesRowKey empty, so
// the view has to be looked at first.
HomeLayout homeLayoutFor(const HomeInputs &in)
{
    HomeLayout out;
    if (!in.known) {
        out.view = HomeView::loading;
        return out;
    }
    if (!in.playlistId) {
        out.view = HomeView::noPlaylist;
        return out;
    }
    const bool hero = in.heroCount > 0;
    if (!in.syncFailed && in.freshnessKnown)
        out.pill = hero ? HomePill::overHero : HomePill::start;
    if (hero)
        out.sections << QStringLiteral("hero");
    // A failed sync puts this section in and, by the condition above, keeps the pill out.
    if (in.syncFailed)
        out.sections << QStringLiteral("stale");

    out.continueForm = in.continueOn ? homeRowForm(in.continueWatching) : HomeRowForm::hidden;
    out.channelsForm = homeRowForm(in.channels);
    out.moviesForm = homeRowForm(in.movies);
    // More movies stands in for Latest series only once the series have
    // loaded empty.
    const HomeRowForm seriesOwn = homeRowForm(in.series);
    // The failure is checked here because homeRowForm ranks it above an earlier list: series that
    // loaded empty and then failed keep their own row and show the error.
    const bool more = !in.series.failed && in.series.hasList && in.series.count == 0;
    out.seriesRowKey = more ? QStringLiteral("home-more-movies") : QStringLiteral("home-series");
    out.seriesForm = more ? homeRowForm(in.moreMovies) : seriesOwn;

    // The first row in order takes the first focus on a television when the
    // hero does not, whatever its data turns out to be.
    if (in.tv && !hero)
        out.autofocusSection = in.continueOn ? HomeAutofocus::continueWatching : HomeAutofocus::channels;

    // Loading and error rows are registered too; only hidden ones are left out. The calls below
    // fix the order of the sections.
    const auto add = [&out](HomeRowForm form, const char *key) {
        if (form != HomeRowForm::hidden)
            out.sections << QString::fromLatin1(key);
    };
    if (in.continueOn)
        add(out.continueForm, "cw");
    add(out.channelsForm, "channels");
    add(out.moviesForm, "movies");
    add(out.seriesForm, "series");

    // A hero or the stale notice is enough for the content view, even with all rows hidden.
    if (!out.sections.isEmpty()) {
        out.view = HomeView::content;
        return out;
    }
    const auto pending = [](const HomeWatch &w) { return !w.hasList && !w.failed; };
    const bool waiting = (in.continueOn && pending(in.continueWatching)) || pending(in.channels) ||
                         pending(in.movies) || pending(in.series) || pending(in.moreMovies);
    out.view = waiting ? HomeView::loading : HomeView::nothing;
    // The pill may have been set to the start side above, before it was clear that no section
    // would be registered.
    out.pill = HomePill::none;
    // No row is shown: on the nothing-here panel its action takes the focus.
    out.autofocusSection = HomeAutofocus::none;
    return out;
}

// For "hero", "stale", "cw", "channels", "movies" the result is "channels", "movies", "stale",
// "hero". A snapshot without "cw" comes back unchanged.
QStringList homeRefocusCandidates(const QStringList &snapshot)
{
    const qsizetype at = snapshot.indexOf(QStringLiteral("cw"));
    if (at < 0)
        return snapshot;
    QStringList out;
    for (qsizetype i = at + 1; i < snapshot.size(); ++i)
        out << snapshot[i];
    for (qsizetype i = at - 1; i >= 0; --i)
        out << snapshot[i];
    return out;
}

} // namespace torvel
