/*
 * Stores what a playlist sync lists, meaning categories, channels, movies and series, and the
 * seasons and episodes of single series. Listed items are written under a generation number that
 * is pending: each write checks in its own transaction that the number is still the newest and not
 * yet current. writeCategories() has to come first, since it returns the map from ext ids to row
 * ids that the item writes need; recountCategories() comes after the items. Channel writes also
 * carry the next position in each category from one call to the next. Seasons and episodes have no
 * generation and are replaced directly.
 */
#include "data/catalog_dao.h"

#include "frame/json.h"

#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace torvel {

namespace {

// An absent time stays absent, so the column becomes NULL and not the time zero.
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

// Without a login there is nothing to take out and the address is stored as it came.
std::optional<QString> withoutLogin(const std::optional<QString> &url, const std::optional<StreamLogin> &login)
{
    if (!url || !login)
        return url;
    return addressWithoutLogin(*url, *login);
}

// The category of a movie or series row: the category of its category ext
// id; an item without one keeps the positive category id it carries;
// otherwise (or when the map lacks the ext id) "__uncategorized__" when the
// map has it, else none.
template <typename Companion>
void resolveCategories(const CategoryIds &ids, std::vector<Companion> &rows)
{
    // With a map of "5" to 12 and "__uncategorized__" to 3, a row with the ext id "5" gets 12 and
    // one with "9" gets 3. A row without an ext id that carries 7 keeps 7.
    const auto uncategorized = ids.constFind(kUncategorizedExtId);
    const std::optional<qint64> fallback =
        uncategorized != ids.constEnd() ? std::optional<qint64>(*uncategorized) : std::nullopt;
    for (Companion &row : rows) {
        // A column of a companion can be unset or set to null; both are treated as no value here.
        const std::optional<QString> ext = row.categoryExtId.present() ? row.categoryExtId.get() : std::nullopt;
        const std::optional<qint64> carried = row.categoryId.present() ? row.categoryId.get() : std::nullopt;
        if (ext && ids.contains(*ext))
            row.categoryId = std::optional<qint64>(ids.value(*ext));
        else if (!ext && carried && *carried > 0)
            row.categoryId = carried;
        else
            row.categoryId = fallback;
    }
}

// The rows written by all the parts of one write, once every part has
// ended; the first failure of a part is raised after that.
QCoro::Task<qint64> awaitWriteParts(std::vector<QCoro::Task<qint64>> parts)
{
    qint64 written = 0;
    std::exception_ptr failure;
    // The loop goes on after a failure, because the remaining parts are already posted and have to
    // be waited for.
    for (QCoro::Task<qint64> &t : parts) {
        try {
            written += co_await t;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return written;
}

// Movie or series rows of one pending generation; the first of a key stays.
// The rows go to the worker in parts of CatalogDao::kWritePartRows, all
// posted at once: they run back to back, in order, inside the sync's shared
// transaction, and a screen's job that comes meanwhile goes between two parts
// instead of waiting for the whole batch. Every part is awaited (a failure of
// one is raised once all have ended), so nothing of the call is left running.
template <typename Companion>
QCoro::Task<qint64> insertListed(CatalogDatabase &db, qint64 playlistId, Section section, qint64 gen,
                                 const CategoryIds &ids, std::vector<Companion> rows)
{
    // Returns without posting a job, so with no rows the generation is not checked against the
    // database.
    if (rows.empty())
        co_return 0;
    // Done once for the whole list while the rows can still be changed; from the next line on they
    // are const and shared by the jobs.
    resolveCategories(ids, rows);
    // Each job holds this pointer, which keeps the rows alive for the spans that point into them.
    auto shared = std::make_shared<const std::vector<Companion>>(std::move(rows));
    const size_t total = shared->size();
    const auto part = size_t(CatalogDao::kWritePartRows);
    std::vector<QCoro::Task<qint64>> parts;
    // Rounds up: if a part held 500 rows, 1200 rows would give (1200 + 499) / 500 = 3 parts, of
    // 500, 500 and 200.
    parts.reserve((total + part - 1) / part);
    for (size_t from = 0; from < total; from += part) {
        const size_t count = std::min(part, total - from);
        parts.push_back(db.run(
            [playlistId, section, gen, shared, from, count](SqlConnection &c) {
                return c.transaction([&](SqlConnection &t) {
                    // Checked again in every part, as another job may run between two parts and
                    // the generation may no longer be the pending one.
                    CatalogDao::requirePending(t, playlistId, section, gen);
                    // A row whose key is already stored is skipped and not counted, so the sum of
                    // the parts is the number of rows really added.
                    return t.insertAll(std::span<const Companion>(shared->data() + from, count), InsertMode::orIgnore);
                });
            },
            sectionGroup(JobGroupRole::batch, playlistId, section)));
    }
    auto all = awaitWriteParts(std::move(parts));
    co_return co_await all;
}

// The category ids of a channel: its ext ids through the map (unknown ones
// dropped); none left gives "__uncategorized__" alone, or nothing when the
// map lacks it too.
QList<qint64> channelCategoryIds(const Channel &ch, const CategoryIds &ids)
{
    // The order of the channel's ext ids is kept. An ext id given twice appears twice here;
    // writeChannelPart() drops the repeat.
    QList<qint64> out;
    for (const QString &ext : ch->categoryExtIds)
        if (auto id = ids.constFind(ext); id != ids.constEnd())
            out << *id;
    if (out.isEmpty())
        if (auto id = ids.constFind(kUncategorizedExtId); id != ids.constEnd())
            out << *id;
    return out;
}

// Builds the row without touching the database. The login is taken out of the stream address and
// of the catch-up source, the two addresses here that are passed through addressWithoutLogin().
ChannelsCompanion channelCompanion(qint64 playlistId, qint64 gen, const Channel &ch,
                                   const std::optional<StreamLogin> &login)
{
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
    return comp;
}

// Together with the playlist and the generation, one lookup statement binds at most 502 values.
constexpr qsizetype kKeysPerLookup = 500;

} // namespace

QString textMapJson(const TextMap &map) { return QString::fromStdString(value::json(map).dump()); }

TextMap textMapFromJson(const QString &text)
{
    // The rows of one list mostly carry the same headers (a playlist's user
    // agent): a text equal to the last one read on this thread gives that
    // map again, shared, rather than a copy per row.
    thread_local QString lastText;
    thread_local TextMap lastMap;
    // Each thread has its own last text and map, so no lock is needed. Empty text goes past the
    // cache, whose text is empty before its first use.
    if (!text.isEmpty() && text == lastText)
        return lastMap;
    TextMap out;
    const std::optional<Json> value = tryJsonDecode(text);
    // Text that is not JSON gives an empty map and leaves the cached pair as it was.
    if (!value)
        return out;
    // A value that jsonString() cannot give as text is left out, and the other entries are kept.
    for (const auto &[k, v] : jsonMap(*value))
        if (auto s = jsonString(v))
            out.insert(QString::fromStdString(k), *s);
    // Text and map are replaced together and only after a complete reading, so the cached map
    // belongs to the cached text.
    lastText = text;
    lastMap = out;
    return out;
}

// ---- categories --------------------------------------------------------------

Category categoryFromRow(const CategoryRow &row)
{
    // A section text that parseSection() does not know is read as live, so the row still gives a
    // category.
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

// A cheap check before any database work. It only refuses numbers that are zero or negative;
// requirePending() decides whether the number is the right one.
void CatalogDao::requireGeneration(qint64 gen)
{
    if (gen <= 0)
        throw DatabaseError(DatabaseErrorKind::argument,
                            QStringLiteral("gen (%1): use SectionsDao.beginGeneration").arg(gen));
}

SectionState CatalogDao::requirePending(SqlConnection &c, qint64 playlistId, Section section, qint64 gen)
{
    const SectionState state = SectionsDao::readSectionState(c, playlistId, section);
    // With cur 4 and max 5 only 5 passes: 4 is already current and 6 was not begun. With cur and
    // max both 5 nothing is pending. When a newer sync raises max, the writes of the older one
    // fail here. The check must share a transaction with the write that it guards.
    if (!(state.cur < gen && gen == state.max))
        throw DatabaseError(DatabaseErrorKind::state,
                            QStringLiteral("generation %1 is not the pending one for playlist %2 %3 (cur %4, max %5)")
                                .arg(gen)
                                .arg(playlistId)
                                .arg(storedText(section))
                                .arg(state.cur)
                                .arg(state.max));
    return state;
}

// Merges a listing into the stored categories. Known ones are updated in place, so their row ids,
// the user's order and the hidden flag last through a sync. Those missing from the listing are not
// deleted: their lastSeenGen simply stays behind, and they drop out of view once gen becomes
// current.
CategoryIds CatalogDao::writeCategories(SqlConnection &c, qint64 playlistId, Section section, qint64 gen,
                                        const QList<Category> &categories)
{
    requireGeneration(gen);
    return c.transaction([&](SqlConnection &t) {
        // The current generation is needed below to tell which stored categories are visible now.
        const qint64 cur = requirePending(t, playlistId, section, gen).cur;
        const QString sectionText = storedText(section);
        const auto existing =
            t.select<CategoryRow>(QStringLiteral("SELECT * FROM categories WHERE playlist_id = ? AND section = ?"),
                                  {playlistId, sectionText});
        QHash<QString, CategoryRow> byExtId;
        // Starts at -1 so that the first category of an empty section gets position 0. All stored
        // rows count, visible or not, so a new position does not meet an old one.
        qint64 maxOrder = -1;
        for (const CategoryRow &r : existing) {
            byExtId.insert(r.extId, r);
            maxOrder = std::max(maxOrder, r.userOrder);
        }
        QSet<QString> handled;
        std::vector<CategoriesCompanion> inserts;
        for (const Category &cat : categories) {
            // Of several categories with one ext id the first in the listing stays.
            if (handled.contains(cat->extId))
                continue;
            handled.insert(cat->extId);
            auto it = byExtId.constFind(cat->extId);
            if (it == byExtId.constEnd()) {
                auto comp = CategoriesCompanion::insert({playlistId, sectionText, cat->extId});
                comp.name = cat->name;
                comp.parentExtId = cat->parentExtId;
                comp.providerOrder = cat->providerOrder;
                // New categories go behind the stored ones in the order of the listing: if the
                // highest position is 4, they get 5, 6 and so on.
                comp.userOrder = ++maxOrder;
                comp.isAdult = cat->isAdult;
                comp.firstSeenGen = gen;
                comp.lastSeenGen = gen;
                inserts.push_back(std::move(comp));
                continue;
            }
            // The same range test as in the query for visible categories. With cur 4, a row seen
            // from 2 to 4 is visible, and one seen from 1 to 2 is not.
            const bool visible = it->firstSeenGen <= cur && cur <= it->lastSeenGen;
            // The user's order and the hidden flag are not set here, so the update does not carry
            // new values for them.
            CategoriesCompanion update;
            update.name = cat->name;
            update.parentExtId = cat->parentExtId;
            update.providerOrder = cat->providerOrder;
            update.isAdult = cat->isAdult;
            // With cur 4 and gen 5, a visible row seen from 2 to 4 becomes 2 to 5. A row last seen
            // at 2 restarts as 5 to 5; if it kept its old start of 1, its range would cover 4 and
            // it would show up before generation 5 is current.
            update.firstSeenGen = visible ? it->firstSeenGen : gen;
            // Takes the larger value so that the range does not shrink.
            update.lastSeenGen = std::max(it->lastSeenGen, gen);
            t.update(update, QStringLiteral("id = ?"), {it->id});
        }
        t.insertAll(std::span<const CategoriesCompanion>(inserts));
        // The ids are read back because new rows got theirs from the database. Only ext ids of
        // this listing enter the map, so an item that names a category from an older listing is
        // treated as unknown.
        CategoryIds ids;
        for (const ResultRow &r : t.execute(QStringLiteral("SELECT id, ext_id FROM categories WHERE playlist_id = ? "
                                                           "AND section = ?"),
                                            {playlistId, sectionText})
                                      .rows)
            if (handled.contains(r.at(1).toText()))
                ids.insert(r.at(1).toText(), r.at(0).toInt());
        return ids;
    });
}

QCoro::Task<CategoryIds> CatalogDao::writeCategories(qint64 playlistId, Section section, qint64 gen,
                                                     QList<Category> categories)
{
    // Checked before a job is posted; the overload that does the work checks again for callers
    // that use it directly.
    requireGeneration(gen);
    auto task = db_.run([=](SqlConnection &c) { return writeCategories(c, playlistId, section, gen, categories); },
                        sectionGroup(JobGroupRole::batch, playlistId, section));
    co_return co_await std::move(task);
}

// Must run after the items of gen are written, since it counts the rows present at that moment. A
// category with no items gets 0.
QCoro::Task<void> CatalogDao::recountCategories(qint64 playlistId, Section section, qint64 gen)
{
    QString count;
    switch (section) {
    case Section::live:
        // A channel can belong to several categories, so live counts memberships. A movie or a
        // series has one category_id and is counted in its own table.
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
    // The count's placeholder stands before those of the WHERE clause in the joined text, so gen
    // has to be the first argument.
    auto task = db_.execute(QStringLiteral("UPDATE categories SET item_count = (") + count +
                                QStringLiteral(") WHERE playlist_id = ? AND section = ?"),
                            {gen, playlistId, storedText(section)});
    co_await std::move(task);
}

namespace {
// A category shows while the section's current generation lies within its first and last seen
// ones. Categories written for a pending generation therefore appear, and dropped ones vanish,
// together when cur_gen moves. The id settles equal positions.
const QString kVisibleCategories =
    QStringLiteral("SELECT c.* FROM categories c JOIN playlist_sections ps ON ps.playlist_id = c.playlist_id "
                   "AND ps.section = c.section WHERE c.playlist_id = ? AND c.section = ? "
                   "AND c.first_seen_gen <= ps.cur_gen AND ps.cur_gen <= c.last_seen_gen ORDER BY c.user_order, c.id");
} // namespace

const QString &visibleCategoriesSql() { return kVisibleCategories; }

QCoro::Task<std::vector<CategoryRow>> CatalogDao::visibleCategories(qint64 playlistId, Section section)
{
    auto task = db_.select<CategoryRow>(kVisibleCategories, {playlistId, storedText(section)});
    co_return co_await std::move(task);
}

QCoro::AsyncGenerator<std::vector<CategoryRow>> CatalogDao::watchVisibleCategories(qint64 playlistId, Section section)
{
    // playlist_sections is watched as well, because a change of cur_gen alone changes the result
    // without any write to categories.
    return db_.watchRows<CategoryRow>(TableSet{TableId::categories, TableId::playlistSections}, kVisibleCategories,
                                      {playlistId, storedText(section)});
}

// Puts leadingIds first and the other categories after them in their present order. With A, B, C,
// D at 0 to 3 and C leading, the order becomes C, A, B, D; C, A and B are written and D, still at
// 3, is not.
QCoro::Task<void> CatalogDao::saveCategoryOrder(qint64 playlistId, Section section, QList<qint64> leadingIds)
{
    auto task = db_.transaction([=](SqlConnection &c) {
        // Reads all categories of the section, including hidden ones and those outside the current
        // generation, so that they get positions too. Reading and writing share one transaction,
        // so no other write can change the order in between.
        const SqlResult all = c.execute(QStringLiteral("SELECT id, user_order FROM categories WHERE playlist_id = ? "
                                                       "AND section = ? ORDER BY user_order, id"),
                                        {playlistId, storedText(section)});
        // Each row's stored position, in the section's present order.
        QHash<qint64, qint64> stored;
        stored.reserve(qsizetype(all.rows.size()));
        for (const ResultRow &r : all.rows)
            stored.insert(r.at(0).toInt(), r.at(1).toInt());
        QList<qint64> order;
        order.reserve(qsizetype(all.rows.size()));
        QSet<qint64> placed;
        placed.reserve(qsizetype(all.rows.size()));
        // An id that is not in this section, or comes a second time, is ignored.
        for (qint64 id : leadingIds)
            if (stored.contains(id) && !placed.contains(id)) {
                order << id;
                placed.insert(id);
            }
        // The rest follows in stored order, and since positions are counted anew from 0, any gaps
        // close as well.
        for (const ResultRow &r : all.rows)
            if (!placed.contains(r.at(0).toInt()))
                order << r.at(0).toInt();
        // Only the rows whose position changes are written.
        for (qsizetype i = 0; i < order.size(); ++i)
            if (stored.value(order[i]) != i)
                c.executeWrite(QStringLiteral("UPDATE categories SET user_order = ? WHERE id = ?"),
                               {qint64(i), order[i]});
    });
    co_await std::move(task);
}

QCoro::Task<void> CatalogDao::setCategoryHidden(qint64 categoryId, bool hidden)
{
    auto task = db_.execute(QStringLiteral("UPDATE categories SET hidden = ? WHERE id = ?"), {hidden, categoryId});
    co_await std::move(task);
}

// ---- channels --------------------------------------------------------------

QHash<QString, StoredChannel> CatalogDao::lookupChannelsByKey(SqlConnection &c, qint64 playlistId, qint64 gen,
                                                              const QStringList &keys)
{
    // A key without a row in this generation is simply missing from the result, so callers must
    // test for it.
    QHash<QString, StoredChannel> stored;
    stored.reserve(keys.size());
    for (qsizetype from = 0; from < keys.size(); from += kKeysPerLookup) {
        // 1200 keys are looked up in groups of 500, 500 and 200.
        const qsizetype n = std::min(kKeysPerLookup, keys.size() - from);
        // Only question marks go into the statement's text; the keys themselves are bound, so
        // their characters do not matter to the SQL.
        QStringList marks(n, QStringLiteral("?"));
        // The playlist and the generation come first because their placeholders stand before the
        // list of keys.
        SqlArgs args{playlistId, gen};
        args.reserve(size_t(n) + 2);
        for (qsizetype i = from; i < from + n; ++i)
            args.emplace_back(keys[i]);
        const SqlResult r = c.execute(QStringLiteral("SELECT id, key, name_norm, number FROM channels WHERE "
                                                     "playlist_id = ? AND gen = ? AND key IN (") +
                                          marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                                      args);
        for (const ResultRow &row : r.rows)
            stored.insert(row.at(1).toText(),
                          {row.at(0).toInt(), row.at(2).toText(),
                           row.at(3).isNull() ? std::nullopt : std::optional<qint64>(row.at(3).toInt())});
    }
    return stored;
}

// Works in two passes: first the channel rows, then the memberships, which need the row ids. The
// caller supplies the transaction and the pending check. The state carries the keys seen, the
// pairs made and the next positions from one part to the next.
void CatalogDao::writeChannelPart(SqlConnection &c, qint64 playlistId, qint64 gen, const CategoryIds &categoryIds,
                                  ChannelWriteState &state, const QList<Channel> &channels, qsizetype from,
                                  qsizetype count, const std::optional<StreamLogin> &login)
{
    QStringList keys;
    QSet<QString> partKeys;
    std::vector<ChannelsCompanion> rows;
    rows.reserve(size_t(count));
    for (qsizetype i = from; i < from + count; ++i) {
        const QString key = channels[i]->key.text();
        // This set covers the part alone. A key already stored by an earlier part must still be
        // looked up, because its repeat may name further categories.
        if (!partKeys.contains(key)) {
            partKeys.insert(key);
            keys << key;
        }
        // The first channel of a key gives the row; a later one can only add memberships.
        if (state.seen.contains(key))
            continue;
        state.seen.insert(key);
        rows.push_back(channelCompanion(playlistId, gen, channels[i], login));
    }
    // Rows left by an earlier call for this generation are skipped, so added counts new rows only.
    state.added += c.insertAll(std::span<const ChannelsCompanion>(rows), InsertMode::orIgnore);

    // Read back after the insert: this gives the ids of new rows and of those that were already
    // there.
    const QHash<QString, StoredChannel> stored = lookupChannelsByKey(c, playlistId, gen, keys);
    std::vector<ChannelCategoriesCompanion> memberships;
    for (qsizetype i = from; i < from + count; ++i) {
        const Channel &ch = channels[i];
        const auto s = stored.constFind(ch->key.text());
        // A channel for which no row is found gets no memberships, as there is no id to point to.
        if (s == stored.constEnd())
            continue;
        for (qint64 cat : channelCategoryIds(ch, categoryIds)) {
            // Tested before a position is taken. If channels A, B and A again are listed in one
            // category, A gets 0 and B gets 1, and the repeat leaves no gap.
            if (state.produced.contains({s->id, cat}))
                continue;
            state.produced.insert({s->id, cat});
            // A category that has no entry yet starts at 0. The reference lets the increment below
            // update the carried state.
            qint64 &position = state.next[cat];
            auto m = ChannelCategoriesCompanion::insert({s->id, cat, gen, position++});
            // Name and number come from the stored row and not from this listing entry, so a
            // repeat with other values cannot make the membership differ from its channel.
            m.nameNorm = s->nameNorm;
            m.number = s->number;
            memberships.push_back(std::move(m));
        }
    }
    c.insertAll(std::span<const ChannelCategoriesCompanion>(memberships), InsertMode::orIgnore);
}

// Writes the whole list as one part in one transaction. The caller's positions change only when
// that succeeds, so after an error they are as before.
qint64 CatalogDao::writeChannels(SqlConnection &c, qint64 playlistId, qint64 gen, const CategoryIds &categoryIds,
                                 CategoryPositions &positions, const QList<Channel> &channels,
                                 const std::optional<StreamLogin> &login)
{
    requireGeneration(gen);
    if (channels.isEmpty())
        return 0;
    // Works on a copy of the positions for that reason.
    ChannelWriteState state{.next = positions};
    c.transaction([&](SqlConnection &t) {
        requirePending(t, playlistId, Section::live, gen);
        writeChannelPart(t, playlistId, gen, categoryIds, state, channels, 0, channels.size(), login);
    });
    // Reached only after the transaction has returned without an error.
    positions = std::move(state.next);
    return state.added;
}

QCoro::Task<ChannelWrite> CatalogDao::writeChannels(qint64 playlistId, qint64 gen, CategoryIds categoryIds,
                                                    CategoryPositions positions, QList<Channel> channels,
                                                    std::optional<StreamLogin> login)
{
    requireGeneration(gen);
    // The positions go back unchanged, so a caller can pass them to its next call even when a
    // batch was empty.
    if (channels.isEmpty())
        co_return ChannelWrite{std::move(positions), 0};
    // The parts run in order on the worker, each carrying the call's state
    // on to the next, so the rows, memberships and positions are those of
    // one write of the whole list.
    auto state = std::make_shared<ChannelWriteState>(ChannelWriteState{.next = std::move(positions)});
    // The jobs share one list by pointer, so it is not copied for each part and lives until the
    // last job is done.
    auto shared = std::make_shared<const QList<Channel>>(std::move(channels));
    const qsizetype total = shared->size();
    std::vector<QCoro::Task<qint64>> parts;
    for (qsizetype from = 0; from < total; from += kWritePartRows) {
        const qsizetype count = std::min<qsizetype>(kWritePartRows, total - from);
        parts.push_back(db_.run(
            [=](SqlConnection &c) {
                return c.transaction([&](SqlConnection &t) {
                    requirePending(t, playlistId, Section::live, gen);
                    // state->added is the running total of all parts, but awaitWriteParts() adds
                    // up what they return, so each gives its own share: totals of 500 and then 800
                    // return 500 and 300.
                    const qint64 before = state->added;
                    writeChannelPart(t, playlistId, gen, categoryIds, *state, *shared, from, count, login);
                    return state->added - before;
                });
            },
            sectionGroup(JobGroupRole::batch, playlistId, Section::live)));
    }
    // state->next is taken only after this wait, when no job can still be changing it. A failed
    // part raises here, and no positions are returned.
    auto all = awaitWriteParts(std::move(parts));
    const qint64 written = co_await all;
    co_return ChannelWrite{std::move(state->next), written};
}

// ---- series and movies -----------------------------------------------------

QCoro::Task<qint64> CatalogDao::writeSeries(qint64 playlistId, qint64 gen, CategoryIds categoryIds,
                                            QList<Series> series)
{
    requireGeneration(gen);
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
        // Both category fields are passed on as they came; insertListed() settles the final
        // categoryId from them.
        comp.categoryId = s->categoryId;
        comp.categoryExtId = s->categoryExtId;
        comp.lastModified = microsOf(s->lastModified);
        comp.addedAt = microsOf(s->addedAt);
        comp.isAdult = s->isAdult;
        rows.push_back(std::move(comp));
    }
    // The whole list is turned into rows before anything is posted; the pending check then happens
    // in each part.
    co_return co_await insertListed(db_, playlistId, Section::series, gen, categoryIds, std::move(rows));
}

// Builds one row without touching the database. As with series, the category fields are raw until
// insertListed() resolves them.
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
    // Without details the column stays unset, so no text is stored that would look like details.
    if (m->info)
        comp.infoJson = storedJsonText(m->info->toJson());
    comp.infoFetchedAt = microsOf(m->infoFetchedAt);
    return comp;
}

// Adds separately fetched details to a series that is already listed. Returns the number of rows
// changed, which is 0 when the current generation has no series of that key.
QCoro::Task<qint64> CatalogDao::storeSeriesInfo(qint64 playlistId, ItemKey key, SeriesInfo info)
{
    SeriesTableCompanion details;
    // Sets a column only when the reply has a value, so a missing detail does not wipe out what
    // the listing gave.
    const auto given = [](auto &column, const auto &v) {
        if (v)
            column = v;
    };
    given(details.plot, info->plot);
    given(details.castList, info->cast);
    given(details.director, info->director);
    given(details.genre, info->genre);
    given(details.releaseDate, info->releaseDate);
    // A rating that is not a number becomes none first and so leaves the stored rating alone.
    given(details.rating, finiteOrNone(info->rating));
    given(details.cover, info->cover);
    // The table holds one backdrop, so the first is used; an empty list leaves the stored one.
    if (!info->backdrops.isEmpty())
        details.backdrop = std::optional<QString>(info->backdrops.first());
    given(details.trailer, info->trailer);
    given(details.episodeRunTimeMin, info->episodeRunTimeMin);
    auto task = db_.run([=](SqlConnection &c) {
        // The subquery picks the current generation at the time of the update, so rows of a
        // pending one are not touched. The playlist is bound twice, once for the series and once
        // for the subquery.
        return c.update(details,
                        QStringLiteral("playlist_id = ? AND \"key\" = ? AND gen = (SELECT cur_gen FROM "
                                       "playlist_sections WHERE playlist_id = ? AND section = 'series')"),
                        {playlistId, key.text(), playlistId});
    });
    co_return co_await std::move(task);
}

QCoro::Task<qint64> CatalogDao::writeMovies(qint64 playlistId, qint64 gen, CategoryIds categoryIds, QList<Movie> movies,
                                            std::optional<StreamLogin> login)
{
    requireGeneration(gen);
    std::vector<MoviesCompanion> rows;
    rows.reserve(size_t(movies.size()));
    // The rows are built here, before the jobs are posted, so the database worker only has to
    // insert them.
    for (const Movie &m : movies)
        rows.push_back(movieCompanion(playlistId, gen, m, login));
    co_return co_await insertListed(db_, playlistId, Section::movie, gen, categoryIds, std::move(rows));
}

QCoro::Task<void> CatalogDao::storeMovieInfo(qint64 playlistId, ItemKey key, MovieInfo info, UtcMicros fetchedAt)
{
    // Unlike storeSeriesInfo(), this has no condition on the generation: every stored row of the
    // key gets the details, also one of a pending generation.
    auto task = db_.execute(
        QStringLiteral("UPDATE movies SET info_json = ?, info_fetched_at = ? WHERE playlist_id = ? AND \"key\" = ?"),
        {storedJsonText(info.toJson()), storedMicros(fetchedAt), playlistId, key.text()});
    co_await std::move(task);
}

// ---- seasons and episodes --------------------------------------------------

std::vector<SeasonRow> CatalogDao::seasonsOf(SqlConnection &c, qint64 playlistId, const QString &seriesKey)
{
    // Runs on a connection that the caller already has, so it can be part of a larger transaction,
    // as in seriesDetailsOf().
    return c.select<SeasonRow>(
        QStringLiteral("SELECT * FROM seasons WHERE playlist_id = ? AND series_key = ? ORDER BY number"),
        {playlistId, seriesKey});
}

std::vector<EpisodeRow> CatalogDao::episodesOf(SqlConnection &c, qint64 playlistId, const QString &seriesKey)
{
    // The id comes last so that episodes with the same season and number keep a steady order.
    return c.select<EpisodeRow>(QStringLiteral("SELECT * FROM episodes WHERE playlist_id = ? AND series_key = ? "
                                               "ORDER BY season, episode, id"),
                                {playlistId, seriesKey});
}

QCoro::Task<std::vector<SeasonRow>> CatalogDao::seasonsOf(qint64 playlistId, QString seriesKey)
{
    auto task = db_.run([=](SqlConnection &c) { return seasonsOf(c, playlistId, seriesKey); });
    co_return co_await std::move(task);
}

QCoro::Task<std::vector<EpisodeRow>> CatalogDao::episodesOf(qint64 playlistId, QString seriesKey)
{
    auto task = db_.run([=](SqlConnection &c) { return episodesOf(c, playlistId, seriesKey); });
    co_return co_await std::move(task);
}

QCoro::Task<SeriesDetailRows> CatalogDao::seriesDetailsOf(qint64 playlistId, QString seriesKey)
{
    // One transaction for both reads, so a replaceSeriesDetails() cannot come in between and pair
    // old seasons with new episodes.
    auto task = db_.transaction([=](SqlConnection &c) {
        return SeriesDetailRows{seasonsOf(c, playlistId, seriesKey), episodesOf(c, playlistId, seriesKey)};
    });
    co_return co_await std::move(task);
}

// Takes the playlist and the series key from the episode itself; replaceSeriesDetails() then sets
// its own.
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

// Replaces all seasons and episodes of one series. The deletes and inserts share a transaction, so
// a failure leaves the earlier details in place.
QCoro::Task<void> CatalogDao::replaceSeriesDetails(qint64 playlistId, QString seriesKey, QList<Season> seasons,
                                                   QList<Episode> episodes, UtcMicros fetchedAt,
                                                   std::optional<StreamLogin> login)
{
    // A reply with neither seasons nor episodes changes nothing. If just one of the lists is
    // empty, the stored rows of both kinds are still deleted.
    if (seasons.isEmpty() && episodes.isEmpty())
        co_return;
    // Held by pointer so that copying the job's lambda does not copy the rows.
    auto seasonRows = std::make_shared<std::vector<SeasonsCompanion>>();
    for (const Season &s : seasons) {
        auto comp = SeasonsCompanion::insert({playlistId, seriesKey, s->number});
        comp.name = s->name;
        comp.cover = s->cover;
        comp.episodeCount = s->episodeCount;
        comp.airDate = s->airDate;
        comp.overview = s->overview;
        // The time of fetching is stored in the season rows only; a reply without seasons leaves
        // no record of it here.
        comp.fetchedAt = storedMicros(fetchedAt);
        seasonRows->push_back(std::move(comp));
    }
    auto episodeRows = std::make_shared<std::vector<EpisodesCompanion>>();
    for (const Episode &e : episodes) {
        auto comp = episodeCompanion(e, login);
        // Overrides what the episode carries, so the inserted rows belong to the same series that
        // the deletes below clear. Otherwise old and new rows could end up side by side.
        comp.playlistId = playlistId;
        comp.seriesKey = seriesKey;
        episodeRows->push_back(std::move(comp));
    }
    auto task = db_.transaction([=](SqlConnection &c) {
        c.executeWrite(QStringLiteral("DELETE FROM seasons WHERE playlist_id = ? AND series_key = ?"),
                       {playlistId, seriesKey});
        c.executeWrite(QStringLiteral("DELETE FROM episodes WHERE playlist_id = ? AND series_key = ?"),
                       {playlistId, seriesKey});
        // When two rows of the reply conflict, the later one wins, the opposite of the listing
        // writes, where the first stays.
        c.insertAll(std::span<const SeasonsCompanion>(*seasonRows), InsertMode::orReplace);
        c.insertAll(std::span<const EpisodesCompanion>(*episodeRows), InsertMode::orReplace);
    });
    co_await std::move(task);
}

QCoro::Task<qint64> CatalogDao::highestEpisodeId()
{
    auto task = db_.run([](SqlConnection &c) {
        // An empty table gives 0 and not NULL. The value covers all playlists, which suits it as a
        // bound for the removals below, because they also filter by playlist.
        return c.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) AS n FROM episodes")).toInt();
    });
    co_return co_await std::move(task);
}

// Stores rows that are already built, for example by episodeCompanion(). Episodes have no
// generation, so there is no pending check, and a row that conflicts with a stored one replaces
// it.
QCoro::Task<qint64> CatalogDao::writeEpisodes(std::vector<EpisodesCompanion> episodes)
{
    auto task = db_.insertAll(std::move(episodes), InsertMode::orReplace);
    co_return co_await std::move(task);
}

namespace {

// Deletes the lowest ids first, at most 5000 in one statement, and returns how many went. The
// number in the text has to equal kEpisodeDeletePass, because removeEpisodesUpTo() takes any other
// count as the end.
qint64 deleteEpisodesPass(SqlConnection &c, qint64 playlistId, qint64 maxId)
{
    return c.executeWrite(QStringLiteral("DELETE FROM episodes WHERE id IN (SELECT id FROM episodes WHERE "
                                         "playlist_id = ? AND id <= ? ORDER BY id LIMIT 5000)"),
                          {playlistId, maxId});
}

} // namespace

// Returns the number of statements run, not of episodes deleted. 12000 episodes take passes of
// 5000, 5000 and 2000, so 3. Exactly 10000 also take 3, since only an empty third pass shows the
// end, and none at all takes 1.
QCoro::Task<int> CatalogDao::removeEpisodesUpTo(qint64 playlistId, qint64 maxId)
{
    // All passes run in this one job, so the worker is busy until the last is done.
    auto task = db_.run([=](SqlConnection &c) {
        int statements = 0;
        qint64 deleted = 0;
        do {
            deleted = deleteEpisodesPass(c, playlistId, maxId);
            ++statements;
        } while (deleted == kEpisodeDeletePass);
        return statements;
    });
    co_return co_await std::move(task);
}

// One pass as a job of its own, so other jobs can run between two calls. The caller repeats it
// with the same maxId until fewer than kEpisodeDeletePass rows are reported.
QCoro::Task<qint64> CatalogDao::removeEpisodesPass(qint64 playlistId, qint64 maxId)
{
    auto task = db_.run([=](SqlConnection &c) { return deleteEpisodesPass(c, playlistId, maxId); });
    co_return co_await std::move(task);
}

} // namespace torvel
