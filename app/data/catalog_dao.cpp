#include "data/catalog_dao.h"

#include "frame/json.h"

#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace torvel {

namespace {

void checkGeneration(qint64 gen)
{
    if (gen <= 0)
        throw DatabaseError(DatabaseErrorKind::argument, QStringLiteral("gen: use SectionsDao.beginGeneration"));
}

qint64 currentGeneration(SqlConnection &c, qint64 playlistId, Section section)
{
    return c
        .scalar(QStringLiteral("SELECT cur_gen FROM playlist_sections WHERE playlist_id = ? AND section = ?"),
                {playlistId, storedText(section)})
        .toInt();
}

std::optional<qint64> microsOf(const std::optional<UtcMicros> &t)
{
    if (!t)
        return std::nullopt;
    return storedMicros(*t);
}

// A rating or correction that is not a number is stored as NULL.
std::optional<double> finiteOrNone(const std::optional<double> &v)
{
    if (v && std::isnan(*v))
        return std::nullopt;
    return v;
}

std::optional<QString> withoutLogin(const std::optional<QString> &url, const std::optional<StreamLogin> &login)
{
    if (!url || !login)
        return url;
    return addressWithoutLogin(*url, *login);
}

// The category of a movie or series row: the section's category of its
// category ext id; an item without one keeps the positive category id it
// carries; otherwise (or when the ext id names no category) the section's
// "__uncategorized__" category, when there is one.
template <typename Companion>
void resolveCategories(SqlConnection &c, qint64 playlistId, Section section, std::vector<Companion> &rows)
{
    QHash<QString, qint64> ids;
    for (const ResultRow &r : c.execute(QStringLiteral("SELECT id, ext_id FROM categories WHERE playlist_id = ? "
                                                       "AND section = ?"),
                                        {playlistId, storedText(section)})
                                  .rows)
        ids.insert(r.at(1).toText(), r.at(0).toInt());
    const std::optional<qint64> uncategorized =
        ids.contains(kUncategorizedExtId) ? std::optional<qint64>(ids.value(kUncategorizedExtId)) : std::nullopt;
    for (Companion &row : rows) {
        const std::optional<QString> ext = row.categoryExtId.present() ? row.categoryExtId.get() : std::nullopt;
        const std::optional<qint64> carried = row.categoryId.present() ? row.categoryId.get() : std::nullopt;
        if (ext && ids.contains(*ext))
            row.categoryId = std::optional<qint64>(ids.value(*ext));
        else if (!ext && carried && *carried > 0)
            row.categoryId = carried;
        else
            row.categoryId = uncategorized;
    }
}

// Movie or series rows of one generation as one batch; the first of a key stays.
template <typename Companion>
QCoro::Task<qint64> insertListed(CatalogDatabase &db, qint64 playlistId, Section section, std::vector<Companion> rows)
{
    auto shared = std::make_shared<std::vector<Companion>>(std::move(rows));
    auto task = db.transaction([playlistId, section, shared](SqlConnection &c) {
        resolveCategories(c, playlistId, section, *shared);
        return c.insertAll(std::span<const Companion>(*shared), InsertMode::orIgnore);
    });
    co_return co_await std::move(task);
}

} // namespace

QString addressWithoutLogin(const QString &url, const StreamLogin &login)
{
    QString out = url;
    if (!login.username.isEmpty() && !login.password.isEmpty()) {
        // Xtream stream paths: /live/<user>/<password>/<id>.ts, /<user>/<password>/<id>, …
        for (const QString &u : {login.username, QString::fromUtf8(QUrl::toPercentEncoding(login.username))})
            for (const QString &p : {login.password, QString::fromUtf8(QUrl::toPercentEncoding(login.password))}) {
                const QString segment = QLatin1Char('/') + u + QLatin1Char('/') + p + QLatin1Char('/');
                while (out.contains(segment))
                    out.replace(segment, QStringLiteral("/"));
            }
    }
    const int q = out.indexOf(QLatin1Char('?'));
    if (q >= 0) {
        const int hash = out.indexOf(QLatin1Char('#'), q);
        const QString query = out.mid(q + 1, hash < 0 ? -1 : hash - q - 1);
        QStringList kept;
        for (const QString &part : query.split(QLatin1Char('&'))) {
            const QString name = part.section(QLatin1Char('='), 0, 0).toLower();
            if (name != u"username" && name != u"password")
                kept << part;
        }
        const QString tail = hash < 0 ? QString() : out.mid(hash);
        out = out.left(q) + (kept.isEmpty() ? QString() : QLatin1Char('?') + kept.join(QLatin1Char('&'))) + tail;
    }
    return out;
}

QString textMapJson(const TextMap &map) { return QString::fromStdString(value::json(map).dump()); }

TextMap textMapFromJson(const QString &text)
{
    TextMap out;
    const std::optional<Json> value = tryJsonDecode(text);
    if (!value)
        return out;
    for (const auto &[k, v] : jsonMap(*value))
        if (auto s = jsonString(v))
            out.insert(QString::fromStdString(k), *s);
    return out;
}

// ---- categories --------------------------------------------------------------

Category categoryFromRow(const CategoryRow &row)
{
    return Category({.id = row.id,
                     .playlistId = row.playlistId,
                     .section = parseSection(row.section).value_or(Section::live),
                     .extId = row.extId,
                     .name = row.name,
                     .parentExtId = row.parentExtId,
                     .providerOrder = row.providerOrder,
                     .userOrder = row.userOrder,
                     .hidden = row.hidden,
                     .isAdult = row.isAdult,
                     .lastSeenGen = row.lastSeenGen,
                     .itemCount = row.itemCount});
}

QHash<QString, qint64> CatalogDao::offerCategories(SqlConnection &c, qint64 playlistId, Section section, qint64 gen,
                                                   const QList<Category> &categories)
{
    checkGeneration(gen);
    return c.transaction([&](SqlConnection &t) {
        const qint64 cur = currentGeneration(t, playlistId, section);
        const auto existing =
            t.select<CategoryRow>(QStringLiteral("SELECT * FROM categories WHERE playlist_id = ? AND section = ?"),
                                  {playlistId, storedText(section)});
        QHash<QString, CategoryRow> byExtId;
        qint64 maxOrder = -1;
        for (const CategoryRow &r : existing) {
            byExtId.insert(r.extId, r);
            maxOrder = std::max(maxOrder, r.userOrder);
        }
        QHash<QString, qint64> ids;
        for (const Category &cat : categories) {
            if (ids.contains(cat->extId))
                continue;
            auto it = byExtId.find(cat->extId);
            if (it == byExtId.end()) {
                auto comp = CategoriesCompanion::insert({playlistId, storedText(section), cat->extId});
                comp.name = cat->name;
                comp.parentExtId = cat->parentExtId;
                comp.providerOrder = cat->providerOrder;
                comp.userOrder = ++maxOrder;
                comp.isAdult = cat->isAdult;
                comp.firstSeenGen = gen;
                comp.lastSeenGen = gen;
                ids.insert(cat->extId, t.insert(comp));
                continue;
            }
            const CategoryRow &row = *it;
            const bool visible = row.firstSeenGen <= cur && cur <= row.lastSeenGen;
            CategoriesCompanion update;
            update.name = cat->name;
            update.parentExtId = cat->parentExtId;
            update.providerOrder = cat->providerOrder;
            update.isAdult = cat->isAdult;
            update.firstSeenGen = visible ? row.firstSeenGen : gen;
            update.lastSeenGen = std::max(row.lastSeenGen, gen);
            t.update(update, QStringLiteral("id = ?"), {row.id});
            ids.insert(cat->extId, row.id);
        }
        return ids;
    });
}

QCoro::Task<QHash<QString, qint64>> CatalogDao::offerCategories(qint64 playlistId, Section section, qint64 gen,
                                                                QList<Category> categories)
{
    auto task = db_.run([=](SqlConnection &c) { return offerCategories(c, playlistId, section, gen, categories); });
    co_return co_await std::move(task);
}

QCoro::Task<void> CatalogDao::recountCategories(qint64 playlistId, Section section, qint64 gen)
{
    QString count;
    switch (section) {
    case Section::live:
        count = QStringLiteral(
            "SELECT COUNT(*) FROM channel_categories cc WHERE cc.category_id = categories.id AND cc.gen = ?");
        break;
    case Section::movie:
        count = QStringLiteral("SELECT COUNT(*) FROM movies m WHERE m.category_id = categories.id AND m.gen = ?");
        break;
    case Section::series:
        count = QStringLiteral("SELECT COUNT(*) FROM series s WHERE s.category_id = categories.id AND s.gen = ?");
        break;
    }
    auto task = db_.execute(QStringLiteral("UPDATE categories SET item_count = (") + count +
                                QStringLiteral(") WHERE playlist_id = ? AND section = ?"),
                            {gen, playlistId, storedText(section)});
    co_await std::move(task);
}

namespace {
const QString kVisibleCategories =
    QStringLiteral("SELECT c.* FROM categories c JOIN playlist_sections ps ON ps.playlist_id = c.playlist_id "
                   "AND ps.section = c.section WHERE c.playlist_id = ? AND c.section = ? "
                   "AND c.first_seen_gen <= ps.cur_gen AND ps.cur_gen <= c.last_seen_gen ORDER BY c.user_order, c.id");
} // namespace

QCoro::Task<std::vector<CategoryRow>> CatalogDao::visibleCategories(qint64 playlistId, Section section)
{
    auto task = db_.select<CategoryRow>(kVisibleCategories, {playlistId, storedText(section)});
    co_return co_await std::move(task);
}

QCoro::AsyncGenerator<std::vector<CategoryRow>> CatalogDao::watchVisibleCategories(qint64 playlistId, Section section)
{
    return db_.watchRows<CategoryRow>(TableSet{TableId::categories, TableId::playlistSections}, kVisibleCategories,
                                      {playlistId, storedText(section)});
}

QCoro::Task<void> CatalogDao::reorderCategories(qint64 playlistId, Section section, QList<qint64> leadingIds)
{
    auto task = db_.transaction([=](SqlConnection &c) {
        const SqlResult all = c.execute(
            QStringLiteral("SELECT id FROM categories WHERE playlist_id = ? AND section = ? ORDER BY user_order, id"),
            {playlistId, storedText(section)});
        QList<qint64> order;
        QSet<qint64> known;
        for (const ResultRow &r : all.rows)
            known.insert(r.at(0).toInt());
        QSet<qint64> placed;
        for (qint64 id : leadingIds)
            if (known.contains(id) && !placed.contains(id)) {
                order << id;
                placed.insert(id);
            }
        for (const ResultRow &r : all.rows)
            if (!placed.contains(r.at(0).toInt()))
                order << r.at(0).toInt();
        for (int i = 0; i < order.size(); ++i)
            c.executeWrite(QStringLiteral("UPDATE categories SET user_order = ? WHERE id = ?"), {qint64(i), order[i]});
    });
    co_await std::move(task);
}

QCoro::Task<void> CatalogDao::setCategoryHidden(qint64 categoryId, bool hidden)
{
    auto task = db_.execute(QStringLiteral("UPDATE categories SET hidden = ? WHERE id = ?"), {hidden, categoryId});
    co_await std::move(task);
}

// ---- channels --------------------------------------------------------------

qint64 CatalogDao::writeChannels(SqlConnection &c, qint64 playlistId, qint64 gen, const QList<Channel> &channels,
                                 const std::optional<StreamLogin> &login)
{
    checkGeneration(gen);
    return c.transaction([&](SqlConnection &t) {
        std::vector<ChannelsCompanion> rows;
        rows.reserve(size_t(channels.size()));
        for (const Channel &ch : channels) {
            auto comp = ChannelsCompanion::insert(
                {playlistId, ch->key.text(), login ? addressWithoutLogin(ch->url, *login) : ch->url, gen});
            comp.number = ch->number;
            comp.name = ch->name;
            comp.nameNorm = ch->nameNorm;
            comp.tvgName = ch->tvgName;
            comp.logo = ch->logo;
            comp.epgXmlId = ch->epgXmlId;
            comp.epgNameKey = ch->epgNameKey;
            comp.streamId = ch->streamId;
            comp.headersJson = textMapJson(ch->headers);
            comp.kodiPropsJson = textMapJson(ch->kodiProps);
            comp.catchupMode = wireText(ch->catchupMode);
            comp.catchupDays = ch->catchupDays;
            comp.catchupSource = withoutLogin(ch->catchupSource, login);
            comp.catchupCorrectionH = finiteOrNone(ch->catchupCorrectionH);
            comp.epgShiftMin = ch->epgShiftMin;
            comp.isRadio = ch->isRadio;
            comp.isAdult = ch->isAdult;
            comp.drm = ch->drm;
            comp.addedAt = microsOf(ch->addedAt);
            rows.push_back(std::move(comp));
        }
        const qint64 written = t.insertAll(std::span<const ChannelsCompanion>(rows), InsertMode::orIgnore);

        struct Stored {
            qint64 id;
            QString nameNorm;
            std::optional<qint64> number;
        };
        QHash<QString, Stored> stored;
        for (const ResultRow &r : t.execute(QStringLiteral("SELECT id, \"key\", name_norm, number FROM channels "
                                                           "WHERE playlist_id = ? AND gen = ?"),
                                            {playlistId, gen})
                                      .rows)
            stored.insert(r.at(1).toText(), {r.at(0).toInt(), r.at(2).toText(),
                                             r.at(3).isNull() ? std::nullopt : std::optional<qint64>(r.at(3).toInt())});
        QHash<QString, qint64> categoryIds;
        for (const ResultRow &r : t.execute(QStringLiteral("SELECT id, ext_id FROM categories WHERE playlist_id = ? "
                                                           "AND section = 'live'"),
                                            {playlistId})
                                      .rows)
            categoryIds.insert(r.at(1).toText(), r.at(0).toInt());
        const auto uncategorized = categoryIds.constFind(kUncategorizedExtId);

        QHash<qint64, qint64> nextPosition;
        for (const Channel &ch : channels) {
            const auto s = stored.constFind(ch->key.text());
            if (s == stored.constEnd())
                continue;
            QList<qint64> cats;
            for (const QString &ext : ch->categoryExtIds)
                if (auto id = categoryIds.constFind(ext); id != categoryIds.constEnd() && !cats.contains(*id))
                    cats << *id;
            if (cats.isEmpty() && uncategorized != categoryIds.constEnd())
                cats << *uncategorized;
            for (qint64 cat : cats) {
                auto m = ChannelCategoriesCompanion::insert({s->id, cat, gen, nextPosition.value(cat, 0)});
                m.nameNorm = s->nameNorm;
                m.number = s->number;
                if (t.insert(m, InsertMode::orIgnore) != 0)
                    nextPosition[cat] = nextPosition.value(cat, 0) + 1;
            }
        }
        return written;
    });
}

QCoro::Task<qint64> CatalogDao::writeChannels(qint64 playlistId, qint64 gen, QList<Channel> channels,
                                              std::optional<StreamLogin> login)
{
    auto task = db_.run([=](SqlConnection &c) { return writeChannels(c, playlistId, gen, channels, login); });
    co_return co_await std::move(task);
}

// ---- series and movies -----------------------------------------------------

QCoro::Task<qint64> CatalogDao::writeSeries(qint64 playlistId, qint64 gen, QList<Series> series)
{
    checkGeneration(gen);
    std::vector<SeriesTableCompanion> rows;
    for (const Series &s : series) {
        auto comp = SeriesTableCompanion::insert({playlistId, s->key.text(), gen});
        comp.seriesId = s->seriesId;
        comp.name = s->name;
        comp.nameNorm = s->nameNorm;
        comp.cover = s->cover;
        comp.backdrop = s->backdrop;
        comp.rating = s->rating;
        comp.year = s->year;
        comp.plot = s->plot;
        comp.genre = s->genre;
        comp.castList = s->cast;
        comp.director = s->director;
        comp.releaseDate = s->releaseDate;
        comp.trailer = s->trailer;
        comp.episodeRunTimeMin = s->episodeRunTimeMin;
        comp.categoryId = s->categoryId;
        comp.categoryExtId = s->categoryExtId;
        comp.lastModified = microsOf(s->lastModified);
        comp.addedAt = microsOf(s->addedAt);
        comp.isAdult = s->isAdult;
        rows.push_back(std::move(comp));
    }
    co_return co_await insertListed(db_, playlistId, Section::series, std::move(rows));
}

MoviesCompanion CatalogDao::movieCompanion(qint64 playlistId, qint64 gen, const Movie &m,
                                           const std::optional<StreamLogin> &login)
{
    auto comp = MoviesCompanion::insert({playlistId, m->key.text(), gen});
    comp.streamId = m->streamId;
    comp.name = m->name;
    comp.nameNorm = m->nameNorm;
    comp.poster = m->poster;
    comp.rating = finiteOrNone(m->rating);
    comp.year = m->year;
    comp.addedAt = microsOf(m->addedAt);
    comp.ext = m->ext;
    comp.tmdbId = m->tmdbId;
    comp.categoryId = m->categoryId;
    comp.categoryExtId = m->categoryExtId;
    if (!login) // the movies of an Xtream login store no address
        comp.url = m->url;
    comp.headersJson = textMapJson(m->headers);
    comp.isAdult = m->isAdult;
    comp.drm = m->drm;
    if (m->info)
        comp.infoJson = storedJsonText(m->info->toJson());
    comp.infoFetchedAt = microsOf(m->infoFetchedAt);
    return comp;
}

QCoro::Task<qint64> CatalogDao::storeSeriesInfo(qint64 playlistId, ItemKey key, SeriesInfo info)
{
    SeriesTableCompanion details;
    const auto given = [](auto &column, const auto &v) {
        if (v)
            column = v;
    };
    given(details.plot, info->plot);
    given(details.castList, info->cast);
    given(details.director, info->director);
    given(details.genre, info->genre);
    given(details.releaseDate, info->releaseDate);
    given(details.rating, finiteOrNone(info->rating));
    given(details.cover, info->cover);
    if (!info->backdrops.isEmpty())
        details.backdrop = std::optional<QString>(info->backdrops.first());
    given(details.trailer, info->trailer);
    given(details.episodeRunTimeMin, info->episodeRunTimeMin);
    auto task = db_.run([=](SqlConnection &c) {
        return c.update(details,
                        QStringLiteral("playlist_id = ? AND \"key\" = ? AND gen = (SELECT cur_gen FROM "
                                       "playlist_sections WHERE playlist_id = ? AND section = 'series')"),
                        {playlistId, key.text(), playlistId});
    });
    co_return co_await std::move(task);
}

QCoro::Task<qint64> CatalogDao::writeMovies(qint64 playlistId, qint64 gen, QList<Movie> movies,
                                            std::optional<StreamLogin> login)
{
    checkGeneration(gen);
    std::vector<MoviesCompanion> rows;
    rows.reserve(size_t(movies.size()));
    for (const Movie &m : movies)
        rows.push_back(movieCompanion(playlistId, gen, m, login));
    co_return co_await insertListed(db_, playlistId, Section::movie, std::move(rows));
}

QCoro::Task<void> CatalogDao::storeMovieInfo(qint64 playlistId, ItemKey key, MovieInfo info, UtcMicros fetchedAt)
{
    auto task = db_.execute(
        QStringLiteral("UPDATE movies SET info_json = ?, info_fetched_at = ? WHERE playlist_id = ? AND \"key\" = ?"),
        {storedJsonText(info.toJson()), storedMicros(fetchedAt), playlistId, key.text()});
    co_await std::move(task);
}

// ---- seasons and episodes --------------------------------------------------

QCoro::Task<std::vector<SeasonRow>> CatalogDao::seasonsOf(qint64 playlistId, QString seriesKey)
{
    auto task = db_.select<SeasonRow>(
        QStringLiteral("SELECT * FROM seasons WHERE playlist_id = ? AND series_key = ? ORDER BY number"),
        {playlistId, seriesKey});
    co_return co_await std::move(task);
}

QCoro::Task<std::vector<EpisodeRow>> CatalogDao::episodesOf(qint64 playlistId, QString seriesKey)
{
    auto task = db_.select<EpisodeRow>(QStringLiteral("SELECT * FROM episodes WHERE playlist_id = ? AND series_key = ? "
                                                      "ORDER BY season, episode, id"),
                                       {playlistId, seriesKey});
    co_return co_await std::move(task);
}

EpisodesCompanion CatalogDao::episodeCompanion(const Episode &e, const std::optional<StreamLogin> &login)
{
    auto comp = EpisodesCompanion::insert({e->playlistId, e->seriesKey.text(), e->key.text(), e->season, e->episode});
    comp.extId = e->extId;
    comp.title = e->title;
    comp.ext = e->ext;
    if (!login) // the episodes of an Xtream login store no address
        comp.url = e->url;
    comp.headersJson = textMapJson(e->headers);
    comp.durationSec = e->durationSec;
    comp.plot = e->plot;
    comp.image = e->image;
    comp.rating = e->rating;
    comp.releaseDate = e->releaseDate;
    comp.addedAt = microsOf(e->addedAt);
    comp.drm = e->drm;
    return comp;
}

QCoro::Task<void> CatalogDao::replaceSeriesDetails(qint64 playlistId, QString seriesKey, QList<Season> seasons,
                                                   QList<Episode> episodes, UtcMicros fetchedAt,
                                                   std::optional<StreamLogin> login)
{
    if (seasons.isEmpty() && episodes.isEmpty())
        co_return;
    auto seasonRows = std::make_shared<std::vector<SeasonsCompanion>>();
    for (const Season &s : seasons) {
        auto comp = SeasonsCompanion::insert({playlistId, seriesKey, s->number});
        comp.name = s->name;
        comp.cover = s->cover;
        comp.episodeCount = s->episodeCount;
        comp.airDate = s->airDate;
        comp.overview = s->overview;
        comp.fetchedAt = storedMicros(fetchedAt);
        seasonRows->push_back(std::move(comp));
    }
    auto episodeRows = std::make_shared<std::vector<EpisodesCompanion>>();
    for (const Episode &e : episodes) {
        auto comp = episodeCompanion(e, login);
        comp.playlistId = playlistId;
        comp.seriesKey = seriesKey;
        episodeRows->push_back(std::move(comp));
    }
    auto task = db_.transaction([=](SqlConnection &c) {
        c.executeWrite(QStringLiteral("DELETE FROM seasons WHERE playlist_id = ? AND series_key = ?"),
                       {playlistId, seriesKey});
        c.executeWrite(QStringLiteral("DELETE FROM episodes WHERE playlist_id = ? AND series_key = ?"),
                       {playlistId, seriesKey});
        c.insertAll(std::span<const SeasonsCompanion>(*seasonRows), InsertMode::orReplace);
        c.insertAll(std::span<const EpisodesCompanion>(*episodeRows), InsertMode::orReplace);
    });
    co_await std::move(task);
}

QCoro::Task<qint64> CatalogDao::highestEpisodeId()
{
    auto task = db_.run([](SqlConnection &c) {
        return c.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) AS n FROM episodes")).toInt();
    });
    co_return co_await std::move(task);
}

QCoro::Task<qint64> CatalogDao::writeEpisodes(std::vector<EpisodesCompanion> episodes)
{
    auto task = db_.insertAll(std::move(episodes), InsertMode::orReplace);
    co_return co_await std::move(task);
}

QCoro::Task<int> CatalogDao::removeEpisodesUpTo(qint64 playlistId, qint64 maxId)
{
    auto task = db_.run([=](SqlConnection &c) {
        int statements = 0;
        qint64 deleted = 0;
        do {
            deleted = c.executeWrite(QStringLiteral("DELETE FROM episodes WHERE id IN (SELECT id FROM episodes WHERE "
                                                    "playlist_id = ? AND id <= ? ORDER BY id LIMIT 5000)"),
                                     {playlistId, maxId});
            ++statements;
        } while (deleted == 5000);
        return statements;
    });
    co_return co_await std::move(task);
}

} // namespace torvel
