#pragma once
// The home hero's rules, free of any view: which recent movies and series it
// shows and in which order, what a page shows of its item, and where the
// poster and the text block lie at a width.

#include "data/catalog_reads.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace torvel {

// At most this many pages; at most this many of each kind before the longer
// side fills the rest.
inline constexpr int kHeroMaxItems = 6;
inline constexpr int kHeroPerKind = 3;
// Autoplay, the page move and the cross-fade of the page's poster and text,
// and the page dots' width change.
inline constexpr int kHeroAutoplayMs = 8000;
inline constexpr int kHeroPageMs = 200;
inline constexpr int kHeroDotMs = 120;
// The poster shows from this width on.
inline constexpr qreal kHeroPosterMinWidth = 720;

// One page of the hero: a movie or a series of the catalog.
class HomeHeroItem {
public:
    explicit HomeHeroItem(Movie movie) : item_(std::move(movie)) {}
    explicit HomeHeroItem(Series series) : item_(std::move(series)) {}

    bool isMovie() const { return std::holds_alternative<Movie>(item_); }
    const Movie *movie() const { return std::get_if<Movie>(&item_); }
    const Series *series() const { return std::get_if<Series>(&item_); }

    QString title() const;
    // The movie's poster or the series' cover; none when blank.
    std::optional<QString> posterText() const;
    // The series' backdrop; none when blank, and always for a movie.
    std::optional<QString> backdropText() const;
    std::optional<qint64> year() const;
    std::optional<double> rating() const;
    // The movie's stored plot or the series' plot, trimmed; none when empty.
    std::optional<QString> description() const;
    // The text of the item's key.
    QString keyText() const;
    qint64 playlistId() const;

    bool operator==(const HomeHeroItem &) const = default;

private:
    std::variant<Movie, Series> item_;
};

// The pages of the hero from the newest movies and series (in the order of
// their query): each list with its pictured items first, up to 3 of each
// taken in turn (a movie, then a series), the rest filled from the side that
// had at least as many, movies on a tie; at most 6.
QList<HomeHeroItem> heroItemsFrom(const MovieList &movies, const SeriesList &series);

// The year as shown ("2021"); empty without one.
QString heroYearText(const HomeHeroItem &item);
// The rating clamped to 0..10 with one decimal ("7.5"); empty without a
// positive finite one.
QString heroRatingText(const HomeHeroItem &item);

// The hero's height: 360 on a television, 300 elsewhere.
qreal heroHeight(bool tv);

// Where the poster and the text block lie in a hero W wide and H high.
struct HeroLayout {
    bool posterShown = false;
    qreal posterWidth = 0;
    qreal posterHeight = 0;
    // The text block's distances from the start and the end edge, and its
    // width (at most 640).
    qreal textStart = 24;
    qreal textEnd = 24;
    qreal textWidth = 0;
    bool operator==(const HeroLayout &) const = default;
};
// The poster from 720 wide when it has a positive width: H − 96 high, two
// thirds of that wide, 24 from the end edge and 32 from the bottom; the
// text block 24 from the start and 24 from the end, or the poster's width
// and 56 with the poster.
HeroLayout heroLayoutFor(qreal width, qreal height);

// The index kept when the list's length changes: one past the end becomes
// the last (0 for an empty list).
int heroIndexAfterResize(int index, int count);

} // namespace torvel
