/*
 * Chooses which movies and series the home hero shows, and works out the texts and sizes for a
 * page without keeping any state. heroItemsFrom() puts pictured items first within each kind,
 * alternates the kinds and fills what room is left. The accessors of HomeHeroItem then read
 * whichever kind it holds, turning blank picture and plot texts into none, and the layout
 * functions work from plain numbers.
 */
#include "ui/home/hero_rules.h"

#include "ui/library/details_rules.h"

#include <algorithm>
#include <cmath>

namespace torvel {

namespace {

// Only the test ignores surrounding spaces: text that passes is returned untrimmed, and
// HeroItemView::of() trims the picture addresses itself.
std::optional<QString> heroTextOrNone(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

bool heroMoviePictured(const Movie &movie) { return heroTextOrNone(movie->poster).has_value(); }

// A series is pictured by its backdrop, or by its cover when it has no
// backdrop value at all: a blank backdrop leaves it unpictured.
bool heroSeriesPictured(const Series &series)
{
    if (series->backdrop)
        return heroTextOrNone(series->backdrop).has_value();
    return heroTextOrNone(series->cover).has_value();
}

// The list with its pictured items first, each group in its order.
template <typename T, typename Pictured>
QList<T> heroImageFirst(const SharedList<T> &list, Pictured pictured)
{
    QList<T> out;
    out.reserve(list.size());
    for (const T &v : list) {
        if (pictured(v))
            out.push_back(v);
    }
    // The predicate is asked twice for each item, so it must answer the same both times, or an
    // item would be lost or listed twice.
    for (const T &v : list) {
        if (!pictured(v))
            out.push_back(v);
    }
    return out;
}

} // namespace

QString HomeHeroItem::title() const { return isMovie() ? (*movie())->name : (*series())->name; }

// For a series this is the cover alone, so one that counts as pictured by its backdrop may still
// have no poster.
std::optional<QString> HomeHeroItem::posterText() const
{
    return heroTextOrNone(isMovie() ? (*movie())->poster : (*series())->cover);
}

std::optional<QString> HomeHeroItem::backdropText() const
{
    return isMovie() ? std::nullopt : heroTextOrNone((*series())->backdrop);
}

std::optional<qint64> HomeHeroItem::year() const { return isMovie() ? (*movie())->year : (*series())->year; }

std::optional<double> HomeHeroItem::rating() const { return isMovie() ? (*movie())->rating : (*series())->rating; }

// A movie's plot sits in its optional info, so it can be missing where a series would have one.
// Unlike the picture texts, the result is trimmed.
std::optional<QString> HomeHeroItem::description() const
{
    std::optional<QString> plot;
    if (const Movie *m = movie()) {
        if ((*m)->info)
            plot = (*m)->info->plot;
    } else {
        plot = (*series())->plot;
    }
    if (!plot)
        return std::nullopt;
    const QString trimmed = plot->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QString HomeHeroItem::keyText() const { return isMovie() ? (*movie())->key.text() : (*series())->key.text(); }

qint64 HomeHeroItem::playlistId() const { return isMovie() ? (*movie())->playlistId : (*series())->playlistId; }

QList<HomeHeroItem> heroItemsFrom(const MovieList &movies, const SeriesList &series)
{
    const QList<Movie> allMovies = heroImageFirst(movies, heroMoviePictured);
    const QList<Series> allSeries = heroImageFirst(series, heroSeriesPictured);
    const qsizetype movieCount = std::min<qsizetype>(allMovies.size(), kHeroPerKind);
    const qsizetype seriesCount = std::min<qsizetype>(allSeries.size(), kHeroPerKind);

    QList<HomeHeroItem> out;
    qsizetype m = 0;
    qsizetype s = 0;
    // Alternates, movie first. If the limits were 3 per kind and 5 in all, 4 movies and 1 series
    // would give M1 S1 M2 M3 here, and the step below would add M4.
    while (out.size() < kHeroMaxItems && (m < movieCount || s < seriesCount)) {
        if (m < movieCount)
            out.push_back(HomeHeroItem(allMovies[m++]));
        // The limit is checked again because the movie just added may have taken the last place.
        if (out.size() < kHeroMaxItems && s < seriesCount)
            out.push_back(HomeHeroItem(allSeries[s++]));
    }
    // The kind with more items taken fills the free places past its own limit, a tie going to the
    // movies; m or s already stands at its first unused item.
    if (movieCount >= seriesCount) {
        for (; m < allMovies.size() && out.size() < kHeroMaxItems; ++m)
            out.push_back(HomeHeroItem(allMovies[m]));
    } else {
        for (; s < allSeries.size() && out.size() < kHeroMaxItems; ++s)
            out.push_back(HomeHeroItem(allSeries[s]));
    }
    return out;
}

QString heroYearText(const HomeHeroItem &item)
{
    const std::optional<qint64> year = item.year();
    return year ? QString::number(*year) : QString();
}

QString heroRatingText(const HomeHeroItem &item)
{
    const std::optional<double> rating = item.rating();
    // showsRating() takes the optional itself, and only its yes allows the dereference.
    return showsRating(rating) ? ratingChipText(*rating) : QString();
}

qreal heroHeight(bool tv) { return tv ? 360 : 300; }

HeroLayout heroLayoutFor(qreal width, qreal height)
{
    HeroLayout layout;
    // A height of 300 gives a poster 204 high and 136 wide, with 136 + 24 + 32 = 192 kept free at
    // the text's end. At 96 or less nothing remains for a poster, and the test below leaves it
    // out.
    const qreal posterHeight = height - 64 - 32;
    const qreal posterWidth = posterHeight * 2 / 3;
    if (std::isfinite(width) && width >= kHeroPosterMinWidth && std::isfinite(posterWidth) && posterWidth > 0) {
        layout.posterShown = true;
        layout.posterWidth = posterWidth;
        layout.posterHeight = posterHeight;
        layout.textEnd = posterWidth + 24 + 32;
    }
    // An unbounded or undefined width yields no text room instead of spreading into the layout;
    // the clamp also stops a narrow page from giving a negative width.
    const qreal room = std::isfinite(width) ? width - layout.textStart - layout.textEnd : 0;
    layout.textWidth = std::clamp<qreal>(room, 0, 640);
    return layout;
}

int heroIndexAfterResize(int index, int count)
{
    // Needed before the clamp, whose upper bound would otherwise be -1, below its lower one.
    if (count <= 0)
        return 0;
    return std::clamp(index, 0, count - 1);
}

} // namespace torvel
