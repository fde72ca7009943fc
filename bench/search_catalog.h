/*
 * Fills a database through one SqlConnection with rows that repeat from run to run, since both
 * generators start from fixed seeds. Vocabulary builds its word list and running table of weights
 * once; each name then takes its words by drawing from the caller's Rng. fillSearchCatalog writes
 * inside one transaction: playlist and sections first, then the categories, whose row ids it
 * keeps, then the channels, movies and series that refer to those ids.
 */
#pragma once
// The search benchmarks' catalog: playlist 1 with 200 live, 100 movie and 50
// series categories (every 25th hidden) and the given numbers of channels,
// movies and series, whose names mix a few dozen common words with 30,000
// rarer ones drawn by a Zipf law, as real catalogs do. `excluded` receives 20
// categories for the searches with parental exclusions; artwork addresses
// start with `imageBase`.

#include "data/name_fold.h"
#include "data/sql_connection.h"
#include "data/user_reads.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace torvel::bench {

// SplitMix64. The state only steps by an odd constant, so it passes through all 2^64 values before
// repeating and any seed works, zero included. A copy would replay the same numbers, which is why
// the functions below take it by reference.
struct Rng {
    quint64 state;
    quint64 next()
    {
        quint64 z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double holds exactly, so the result runs from 0 up to
    // but not including 1.
    double unit() { return double(next() >> 11) / double(1ULL << 53); }
};

// Words of names: a few dozen that repeat everywhere (quality tags, countries,
// "the", "news", ...), then 30,000 made of syllables, drawn by a Zipf law.
class Vocabulary {
public:
    // Uses its own generator, so building the words takes nothing from the caller's sequence. The
    // order of the list is the rank: "hd" is the likeliest word, "tv" the next.
    Vocabulary()
    {
        words_ = {"hd",     "tv",     "the",   "fhd",   "sport", "news",  "movie",  "uk",     "fr",    "us",
                  "ar",     "de",     "love",  "night", "man",   "world", "live",   "cinema", "kids",  "music",
                  "series", "family", "story", "star",  "dark",  "city",  "last",   "life",   "king",  "war",
                  "sky",    "one",    "two",   "plus",  "max",   "film",  "action", "drama",  "comedy"};
        const char *syllables[] = {"ka", "lo", "mi", "ra", "te", "su", "no", "ve", "di", "sa", "ro", "ne",
                                   "ta", "li", "mo", "be", "an", "el", "or", "is", "um", "ar", "en", "ul"};
        Rng rng{7};
        // The size includes the words listed above, so the list ends at 30,000 in all.
        while (words_.size() < 30'000) {
            QString w;
            // Two to four syllables. The 24 syllables give only 576 pairs, so short words come up
            // again and again; repeats stay in the list, each with a weight of its own.
            const int n = 2 + int(rng.next() % 3);
            for (int i = 0; i < n; ++i)
                w += QLatin1String(syllables[rng.next() % std::size(syllables)]);
            words_.push_back(w);
        }
        // Zipf weights (s = 1.05) as a cumulative table.
        double sum = 0;
        // Entry i is the sum of the weights up to word i: 1, then about 1.483, then about 1.798.
        // The sums must keep rising for the binary search in draw.
        for (size_t i = 0; i < words_.size(); ++i)
            cumulative_.push_back(sum += 1.0 / std::pow(double(i + 1), 1.05));
    }
    // The reference points into words_, so it is good only as long as this Vocabulary lives.
    const QString &draw(Rng &rng) const
    {
        const double x = rng.unit() * cumulative_.back();
        // The first sum not below x picks the word: x = 0.9 gives "hd", x = 1.2 gives "tv". x
        // never exceeds the last sum, so the search cannot run off the end.
        const auto it = std::lower_bound(cumulative_.begin(), cumulative_.end(), x);
        return words_[size_t(it - cumulative_.begin())];
    }
    QString name(Rng &rng) const
    {
        QStringList parts;
        const int n = 2 + int(rng.next() % 3);
        for (int i = 0; i < n; ++i)
            parts << draw(rng);
        // About one name in four ends in a number from 0 to 99. Only those names take the extra
        // draw, so names use up differing amounts of the sequence.
        if (rng.next() % 4 == 0)
            parts << QString::number(rng.next() % 100);
        return parts.join(QLatin1Char(' '));
    }

private:
    std::vector<QString> words_;
    // Runs parallel to words_: same length, same index.
    std::vector<double> cumulative_;
};

// Adds to `excluded` without clearing it first.
inline void fillSearchCatalog(SqlConnection &c, qint64 live, qint64 movies, qint64 series, CategoryIdSet &excluded,
                              const QString &imageBase = QStringLiteral("http://img.example"))
{
    const Vocabulary words;
    // One sequence serves all rows in order, so another number of channels also changes the names
    // and categories of the movies and series after them. Compare timings only between equal
    // counts.
    Rng rng{42};
    // Outside a transaction SQLite would commit each insert on its own, which would make the
    // filling far slower.
    c.transaction([&](SqlConnection &t) {
        t.executeWrite(QStringLiteral("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p', 'xtream')"));
        t.executeWrite(QStringLiteral("INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) "
                                      "VALUES (1, 'live', 1, 1), (1, 'movie', 1, 1), (1, 'series', 1, 1)"));
        // 200 live, 100 movie and 50 series categories; every 25th hidden.
        std::vector<qint64> cats[3];
        const int counts[3] = {200, 100, 50};
        const char *sections[3] = {"live", "movie", "series"};
        for (int s = 0; s < 3; ++s)
            for (int i = 0; i < counts[s]; ++i) {
                // Hidden are i = 24, 49, 74 and so on: 8 live, 4 movie and 2 series categories.
                t.executeWrite(
                    QStringLiteral("INSERT INTO categories (playlist_id, section, ext_id, name, "
                                   "hidden, first_seen_gen, last_seen_gen) VALUES (1, ?, ?, ?, ?, 1, 1)"),
                    {QString::fromLatin1(sections[s]), QString::number(i), words.name(rng), qint64(i % 25 == 24)});
                // Must be read on the same connection before the next insert, which would replace
                // the value.
                cats[s].push_back(t.scalar(QStringLiteral("SELECT last_insert_rowid()")).toInt());
            }
        // 20 / 3 is 6 in integers, so live gives 8 and the others 6 each, 20 in all. The indices
        // step by 7, up to 49 for live, which is also a hidden one, and 35 for the others.
        for (int s = 0; s < 3; ++s)
            for (int i = 0; i < 20 / 3 + (s == 0 ? 2 : 0); ++i)
                excluded.insert(cats[s][size_t(i * 7)]);
        // Ids are set to i + 1 here so that the category links below can use them without a
        // lookup.
        for (qint64 i = 0; i < live; ++i) {
            const QString name = words.name(rng);
            t.executeWrite(QStringLiteral("INSERT INTO channels (id, playlist_id, key, number, name, name_norm, "
                                          "logo, url, gen) VALUES (?, 1, ?, ?, ?, ?, ?, ?, 1)"),
                           {i + 1, QStringLiteral("x:%1").arg(i), i + 1, name, foldName(name),
                            QStringLiteral("%1/%2.png").arg(imageBase).arg(i),
                            QStringLiteral("http://p.example/live/u/p/%1.ts").arg(i)});
            const qint64 first = cats[0][rng.next() % cats[0].size()];
            t.executeWrite(QStringLiteral("INSERT INTO channel_categories (channel_id, category_id, gen, "
                                          "position) VALUES (?, ?, 1, ?)"),
                           {i + 1, first, i});
            // Every fifth channel draws a second category; if it equals the first, no row is
            // added, so a channel is never linked twice to one category.
            if (i % 5 == 0) {
                const qint64 second = cats[0][rng.next() % cats[0].size()];
                if (second != first)
                    t.executeWrite(QStringLiteral("INSERT INTO channel_categories (channel_id, category_id, "
                                                  "gen, position) VALUES (?, ?, 1, ?)"),
                                   {i + 1, second, i});
            }
        }
        // Ratings cycle from 0.0 to 9.9 and years from 1950 to 2024. Every tenth movie has no
        // category and takes no draw for one.
        for (qint64 i = 0; i < movies; ++i) {
            const QString name = words.name(rng);
            t.executeWrite(QStringLiteral("INSERT INTO movies (playlist_id, key, name, name_norm, poster, rating, "
                                          "year, category_id, gen) VALUES (1, ?, ?, ?, ?, ?, ?, ?, 1)"),
                           {QStringLiteral("x:%1").arg(i), name, foldName(name),
                            QStringLiteral("%1/m%2.jpg").arg(imageBase).arg(i), double(i % 100) / 10,
                            qint64(1950 + i % 75),
                            i % 10 == 0 ? SqlValue() : SqlValue(cats[1][rng.next() % cats[1].size()])});
        }
        // Unlike the movies, each series gets a category; years cycle from 1990 to 2024.
        for (qint64 i = 0; i < series; ++i) {
            const QString name = words.name(rng);
            t.executeWrite(QStringLiteral("INSERT INTO series (playlist_id, key, name, name_norm, cover, year, "
                                          "category_id, gen) VALUES (1, ?, ?, ?, ?, ?, ?, 1)"),
                           {QStringLiteral("g:%1").arg(i), name, foldName(name),
                            QStringLiteral("%1/s%2.jpg").arg(imageBase).arg(i), qint64(1990 + i % 35),
                            SqlValue(cats[2][rng.next() % cats[2].size()])});
        }
    });
}

} // namespace torvel::bench
