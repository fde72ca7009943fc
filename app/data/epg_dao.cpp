/*
 * Stores a programme guide in SQLite and reads it back: guide sources, their channels, their
 * programmes kept in numbered generations, and the links from playlist channels to guide ids. The
 * forms that take a SqlConnection do the work on the worker; their coroutine twins post them as
 * jobs, and long work is split into several jobs so that others run in between. An import goes
 * begin, chunks, flip: rows enter a pending generation that readers ignore until the flip moves
 * cur_gen to it, and older generations are deleted afterwards. These three steps share one job
 * group per source, so a flip fails when some of its chunks were lost. Reads by channel first
 * resolve a link to a source, guide id, generation and time shift, then search the stored times
 * with the shift taken off and add it to the results.
 */
#include "data/epg_dao.h"

#include "frame/json.h"

namespace torvel {

namespace {

// The worker's group of a guide source's programme writes (see
// DatabaseWorker::setBatchGrouping); apart from the catalog sections' keys.
JobGroup guideGroup(JobGroupRole role, qint64 sourceId) { return JobGroup{role, -sourceId}; }

} // namespace

namespace {
const QString kSourceById = QStringLiteral("SELECT * FROM epg_sources WHERE id = ?");
// Serves the flip, which returns the number, and hasProgrammesInGeneration, which only compares it
// with zero.
const QString kCountOfGeneration =
    QStringLiteral("SELECT COUNT(*) AS n FROM epg_programmes WHERE source_id = ? AND gen = ?");
// Takes manual and automatic links alike. setManualLink and resetToAutomatic both start with it,
// so that a channel does not keep links of the other kind beside the new ones.
const QString kDeleteChannelLinks = QStringLiteral("DELETE FROM epg_map WHERE playlist_id = ? AND channel_key = ?");

DatabaseError unknownSource(qint64 id)
{
    return DatabaseError(DatabaseErrorKind::state, QStringLiteral("unknown EPG source ") + QString::number(id));
}

// "name: message: value", the form of every argument error of this file.
DatabaseError argumentError(const char *name, const char *message, const QString &value)
{
    // For example, a shift of 2000 gives "shiftMin: must be in -1440..1440: 2000".
    return DatabaseError(DatabaseErrorKind::argument, QString::fromUtf8(name) + QStringLiteral(": ") +
                                                          QString::fromUtf8(message) + QStringLiteral(": ") + value);
}

// The generation must be the pending one: cur_gen < gen = max_gen.
EpgSourceState requirePendingGeneration(SqlConnection &c, qint64 sourceId, qint64 gen)
{
    EpgSourceState s = EpgDao::requireSource(c, sourceId);
    // With cur_gen 4 and max_gen 5 only generation 5 passes: 4 is already visible and 6 was not
    // opened. After the flip both are 5, so nothing passes until another begin raises max_gen.
    if (!(s.curGen < gen && gen == s.maxGen))
        throw DatabaseError(DatabaseErrorKind::state,
                            QStringLiteral("EPG generation %1 is not the pending one for source %2 (cur %3, max %4)")
                                .arg(gen)
                                .arg(sourceId)
                                .arg(s.curGen)
                                .arg(s.maxGen));
    return s;
}

// The stamp of a source's fetch: fetched_at, and the validators that came
// (absent ones keep the stored values).
EpgSourcesCompanion fetchStamp(const std::optional<QString> &etag, UtcMicros fetchedAt,
                               const std::optional<QString> &lastModified)
{
    EpgSourcesCompanion update;
    update.fetchedAt = storedMicros(fetchedAt);
    // The inner optional stands for a nullable column. Assigning it puts the column into the
    // update, while a field left alone stays out of it, which is how the stored validator
    // survives.
    if (etag)
        update.etag = std::optional<QString>(*etag);
    if (lastModified)
        update.lastModified = std::optional<QString>(*lastModified);
    return update;
}

// Reads the first column only and folds duplicates, so a statement handed to it has to select the
// wanted text first.
QSet<QString> textSet(const SqlResult &r)
{
    QSet<QString> out;
    for (const ResultRow &row : r.rows)
        out.insert(row.at(0).toText());
    return out;
}

// "?, ?, ?" for n parameters.
QString placeholders(qsizetype n)
{
    QString s;
    // The first parameter takes one character and each further one three, so 3n is just enough: n
    // = 3 gives the 7 characters of "?, ?, ?". The callers here pass at least one key, because an
    // empty key list produces no slice and resolveChunk returns before it asks for the sources of
    // no links.
    s.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i)
        s += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return s;
}

// Programme rows go in statements of this many rows: SQLite's work per
// statement (its setup, the AUTOINCREMENT counter, the foreign-key count)
// then no longer comes with every row.
constexpr qsizetype kProgrammeRowsPerInsert = 100;
// Must agree with the column list and the row text of programmeInsertSql and with the values of
// appendProgrammeValues. A full statement binds 100 * 15 = 1500 values, which has to stay below
// SQLite's limit on bound parameters.
constexpr int kProgrammeInsertColumns = 15;

// Builds one INSERT with as many value groups as rows. With zero rows the text ends after VALUES
// and is no valid statement; insertProgrammeChunk may build it for a chunk without usable rows,
// but its loop then does not run it.
QString programmeInsertSql(qsizetype rows)
{
    QString sql = QStringLiteral("INSERT INTO epg_programmes (source_id, xml_id, gen, start_utc, stop_utc, title, "
                                 "sub_title, descr, category, icon, season, episode, catchup_id, has_archive, "
                                 "server_start_text) VALUES ");
    const QString row = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The two extra characters per row are the ", " between groups.
    sql.reserve(sql.size() + rows * (row.size() + 2));
    for (qsizetype i = 0; i < rows; ++i) {
        if (i > 0)
            sql += QStringLiteral(", ");
        sql += row;
    }
    return sql;
}

// Appends one row's values in exactly the column order of programmeInsertSql; a column added there
// needs its value at the same place here, or later values land in the wrong columns. The
// programme's own id is not written, since SQLite assigns the row's id.
void appendProgrammeValues(SqlArgs &args, qint64 sourceId, qint64 gen, const Programme &p)
{
    args.emplace_back(sourceId);
    args.emplace_back(p->xmlId);
    args.emplace_back(gen);
    // Times are stored as the source gave them, without any shift. The shift is applied on
    // reading, so changing it needs no rewrite of the programmes.
    args.emplace_back(storedMicros(p->startUtc));
    args.emplace_back(storedMicros(p->stopUtc));
    args.emplace_back(p->title);
    args.emplace_back(p->subTitle);
    args.emplace_back(p->descr);
    args.emplace_back(p->category);
    args.emplace_back(p->icon);
    args.emplace_back(p->season);
    args.emplace_back(p->episode);
    args.emplace_back(p->catchupId);
    args.emplace_back(p->hasArchive);
    args.emplace_back(p->serverStartText);
}

// Builds a row of epg_map. The manual flag is set for both kinds of link, because the replacement
// of automatic links tells the two apart by it.
EpgMapCompanion linkRow(qint64 playlistId, const QString &channelKey, qint64 sourceId, const QString &xmlId,
                        qint64 rule, bool manual)
{
    auto comp = EpgMapCompanion::insert({playlistId, channelKey, sourceId, xmlId, rule});
    comp.manual = manual;
    return comp;
}

// The start must lie inside the list. The last slice is shorter when the keys do not divide
// evenly.
QStringList sliceOf(const QStringList &keys, qsizetype from)
{
    return keys.mid(from, std::min(EpgDao::kKeysPerQuery, keys.size() - from));
}

// A worker-side operation over a key list: `slice` (the keys of one
// statement) for each kKeysPerQuery keys, the results merged.
template <typename Map, typename Slice>
Map eachSlice(const QStringList &keys, Slice slice)
{
    // An empty key list runs no statement and gives an empty map. When a key is repeated in two
    // slices, the later slice's entry replaces the earlier one.
    Map out;
    for (qsizetype i = 0; i < keys.size(); i += EpgDao::kKeysPerQuery)
        out.insert(slice(sliceOf(keys, i)));
    return out;
}
} // namespace

// The asynchronous counterpart of eachSlice: it posts one job per slice and waits for it before
// posting the next. Other jobs may write in between, so two slices can see different states of the
// database, while the statements of one slice run in the same job.
template <typename Map, typename Form>
QCoro::Task<Map> EpgDao::jobPerSlice(QStringList keys, Form form)
{
    Map out;
    for (qsizetype i = 0; i < keys.size(); i += kKeysPerQuery) {
        // The job runs later on the worker, so it holds its own copies of the form and of the
        // slice and refers to nothing in this coroutine's frame.
        auto task = database().run([form, slice = sliceOf(keys, i)](SqlConnection &c) { return form(c, slice); });
        out.insert(co_await std::move(task));
    }
    co_return out;
}

// ---- values ----------------------------------------------------------------

EpgSourceState EpgSourceState::fromRow(const EpgSourceRow &row)
{
    EpgSourceState s;
    s.id = row.id;
    s.url = row.url;
    s.etag = row.etag;
    s.lastModified = row.lastModified;
    // A source that has not been fetched yet has a null here and keeps the time unset.
    if (row.fetchedAt)
        s.fetchedAt = utcFromStoredMicros(*row.fetchedAt);
    s.shiftMin = row.shiftMin;
    s.curGen = row.curGen;
    s.maxGen = row.maxGen;
    return s;
}

QString EpgSourceState::toString() const
{
    // The url may hold a login (an Xtream guide address): never printed.
    return QStringLiteral("EpgSourceState(id: %1, url: ***, shiftMin: %2, curGen: %3, maxGen: %4)")
        .arg(id)
        .arg(shiftMin)
        .arg(curGen)
        .arg(maxGen);
}

// Reads the columns by name, so a statement feeding it must return all five under these names, in
// any order. SQLite has no boolean type, hence the comparison of manual with zero.
EpgMapEntry EpgMapEntry::fromRow(const ResultRow &row)
{
    return {row.value(QStringLiteral("channel_key")).toText(), row.value(QStringLiteral("source_id")).toInt(),
            row.value(QStringLiteral("xml_id")).toText(), row.value(QStringLiteral("rule")).toInt(),
            row.value(QStringLiteral("manual")).toInt() != 0};
}

QString EpgMapEntry::toString() const
{
    return QStringLiteral("EpgMapEntry(") + channelKey + QStringLiteral(" -> src ") + QString::number(sourceId) +
           QLatin1Char('/') + xmlId + QStringLiteral(", rule ") + QString::number(rule) + QStringLiteral(", manual: ") +
           (manual ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')');
}

QString NowNext::toString() const
{
    const auto text = [](const std::optional<Programme> &p) { return p ? p->toString() : QStringLiteral("none"); };
    return QStringLiteral("NowNext(now: ") + text(now) + QStringLiteral(", next: ") + text(next) + QLatin1Char(')');
}

// The reading side of what replaceEpgChannels stores. Text that is not JSON, or JSON that is not
// an array, gives an empty list rather than an error, so one bad row does not spoil the whole
// channel list. Null items are skipped, and an item without a text form is kept as its JSON.
QStringList displayNamesFromJson(const QString &text)
{
    const std::optional<Json> value = tryJsonDecode(text);
    QStringList out;
    if (!value || !value->is_array())
        return out;
    for (const Json &item : *value) {
        if (item.is_null())
            continue;
        if (auto t = jsonText(item))
            out << *t;
        else
            out << QString::fromStdString(item.dump());
    }
    return out;
}

// ---- sources ---------------------------------------------------------------

std::optional<EpgSourceState> EpgDao::sourceState(SqlConnection &c, qint64 sourceId)
{
    auto row = c.selectOne<EpgSourceRow>(kSourceById, {sourceId});
    if (!row)
        return std::nullopt;
    return EpgSourceState::fromRow(*row);
}

// For callers that cannot go on without the source: a missing row becomes a state error here,
// whereas sourceState returns nothing.
EpgSourceState EpgDao::requireSource(SqlConnection &c, qint64 sourceId)
{
    auto s = sourceState(c, sourceId);
    if (!s)
        throw unknownSource(sourceId);
    return *s;
}

qint64 EpgDao::ensureSource(SqlConnection &c, const QString &url)
{
    // A url that is already stored makes this insert do nothing, so the call can be repeated. That
    // relies on the table keeping urls unique.
    c.insert(EpgSourcesCompanion::insert({url}), InsertMode::orIgnore);
    // The id is looked up by url because an ignored insert creates no row whose id could be taken.
    return c.scalar(QStringLiteral("SELECT id FROM epg_sources WHERE url = ?"), {url}).toInt();
}

std::optional<EpgSourceState> EpgDao::sourceByUrl(SqlConnection &c, const QString &url)
{
    auto row = c.selectOne<EpgSourceRow>(QStringLiteral("SELECT * FROM epg_sources WHERE url = ?"), {url});
    if (!row)
        return std::nullopt;
    return EpgSourceState::fromRow(*row);
}

std::vector<EpgSourceState> EpgDao::listSources(SqlConnection &c)
{
    const auto rows = c.select<EpgSourceRow>(QStringLiteral("SELECT * FROM epg_sources ORDER BY id"));
    std::vector<EpgSourceState> out;
    out.reserve(rows.size());
    for (const auto &r : rows)
        out.push_back(EpgSourceState::fromRow(r));
    return out;
}

namespace {
// Deletes the source's own row; the rows that depend on it follow through the foreign-key
// cascades, which is what makes this slow for a large source.
qint64 removeSource(SqlConnection &c, qint64 sourceId)
{
    return c.executeWrite(QStringLiteral("DELETE FROM epg_sources WHERE id = ?"), {sourceId});
}
} // namespace

qint64 EpgDao::removeOrphanSources(SqlConnection &c, const QSet<QString> &usedUrls)
{
    // A failure does not reach the caller; the result is then 0.
    try {
        qint64 removed = 0;
        // The sources are read into a vector before the first deletion, so no select is still
        // stepping through the table while its rows go.
        for (const EpgSourceState &s : listSources(c))
            if (!usedUrls.contains(s.url))
                removed += removeSource(c, s.id);
        return removed;
    } catch (...) {
        return 0;
    }
}

void EpgDao::setShiftMin(SqlConnection &c, qint64 sourceId, qint64 shiftMin)
{
    // The limit is one day in either direction and both ends are allowed. It is checked before the
    // write, so a refused value leaves the stored shift as it was.
    if (shiftMin < -kMaxShiftMin || shiftMin > kMaxShiftMin)
        throw argumentError("shiftMin", "must be in -1440..1440", QString::number(shiftMin));
    c.executeWrite(QStringLiteral("UPDATE epg_sources SET shift_min = ? WHERE id = ?"), {shiftMin, sourceId});
}

// Records a fetch without touching the generations. flipEpgGeneration writes the same stamp, but
// together with the new cur_gen.
void EpgDao::markSourceFetched(SqlConnection &c, qint64 sourceId, const std::optional<QString> &etag, UtcMicros now,
                               const std::optional<QString> &lastModified)
{
    c.update(fetchStamp(etag, now, lastModified), QStringLiteral("id = ?"), {sourceId});
}

// This and the similar forms below hand back the task of run() directly. Their lambdas capture by
// value, because the job may run after the caller's arguments are gone; the SqlConnection argument
// picks the worker-side overload.
QCoro::Task<std::optional<EpgSourceState>> EpgDao::sourceState(qint64 sourceId)
{
    return database().run([sourceId](SqlConnection &c) { return sourceState(c, sourceId); });
}

QCoro::Task<EpgSourceState> EpgDao::requireSource(qint64 sourceId)
{
    return database().run([sourceId](SqlConnection &c) { return requireSource(c, sourceId); });
}

QCoro::Task<qint64> EpgDao::ensureSource(QString url)
{
    return database().run([url](SqlConnection &c) { return ensureSource(c, url); });
}

QCoro::Task<std::optional<EpgSourceState>> EpgDao::sourceByUrl(QString url)
{
    return database().run([url](SqlConnection &c) { return sourceByUrl(c, url); });
}

QCoro::Task<std::vector<EpgSourceState>> EpgDao::listSources()
{
    return database().run([](SqlConnection &c) { return listSources(c); });
}

QCoro::Task<qint64> EpgDao::removeOrphanSources(QSet<QString> usedUrls)
{
    // One job per deletion: the cascades of a large source take a while.
    qint64 removed = 0;
    try {
        auto listing = listSources();
        // The list is a snapshot, as is usedUrls: a source added while the deletions run is not
        // looked at.
        const std::vector<EpgSourceState> sources = co_await std::move(listing);
        for (const EpgSourceState &s : sources) {
            if (usedUrls.contains(s.url))
                continue;
            // Awaited before the loop goes on, so at most one deletion of this call is queued at a
            // time. A job's error is rethrown by the await and ends the loop through the catch
            // below.
            auto del = database().run([id = s.id](SqlConnection &c) { return removeSource(c, id); });
            removed += co_await std::move(del);
        }
    } catch (...) {
        co_return 0;
    }
    co_return removed;
}

QCoro::Task<void> EpgDao::setShiftMin(qint64 sourceId, qint64 shiftMin)
{
    return database().run([sourceId, shiftMin](SqlConnection &c) { setShiftMin(c, sourceId, shiftMin); });
}

QCoro::Task<void> EpgDao::markSourceFetched(qint64 sourceId, std::optional<QString> etag, UtcMicros now,
                                            std::optional<QString> lastModified)
{
    return database().run([=](SqlConnection &c) { markSourceFetched(c, sourceId, etag, now, lastModified); });
}

// ---- guide channels ----------------------------------------------------------

QList<EpgChannel> EpgDao::storedChannels(SqlConnection &c, qint64 sourceId)
{
    const auto rows = c.select<EpgChannelRow>(
        QStringLiteral("SELECT * FROM epg_channels WHERE source_id = ? ORDER BY xml_id"), {sourceId});
    QList<EpgChannel> out;
    out.reserve(qsizetype(rows.size()));
    for (const EpgChannelRow &r : rows)
        out << EpgChannel({.sourceId = r.sourceId,
                           .xmlId = r.xmlId,
                           .displayNames = displayNamesFromJson(r.displayNames),
                           .icon = r.icon});
    return out;
}

QCoro::Task<QList<EpgChannel>> EpgDao::storedChannels(qint64 sourceId)
{
    return database().run([sourceId](SqlConnection &c) { return storedChannels(c, sourceId); });
}

// Swaps a source's whole channel list in one transaction, so that a reader sees either the old
// list or the new one and not the empty state between. An empty list simply removes the stored
// channels.
void EpgDao::replaceEpgChannels(SqlConnection &c, qint64 sourceId, const QList<EpgChannel> &channels)
{
    c.transaction([&](SqlConnection &t) {
        t.executeWrite(QStringLiteral("DELETE FROM epg_channels WHERE source_id = ?"), {sourceId});
        QSet<QString> seen;
        std::vector<EpgChannelsCompanion> rows;
        for (const EpgChannel &ch : channels) {
            // A guide may name the same id twice; the first entry is kept and later ones are
            // dropped, names and icon included.
            if (seen.contains(ch->xmlId))
                continue;
            seen.insert(ch->xmlId);
            auto comp = EpgChannelsCompanion::insert({sourceId, ch->xmlId});
            // The names go into one text column as a JSON array, which displayNamesFromJson turns
            // back into a list.
            comp.displayNames = QString::fromStdString(value::json(ch->displayNames).dump());
            comp.icon = ch->icon;
            rows.push_back(std::move(comp));
        }
        t.insertAll(std::span<const EpgChannelsCompanion>(rows));
    });
}

QCoro::Task<void> EpgDao::replaceEpgChannels(qint64 sourceId, QList<EpgChannel> channels)
{
    return database().run([sourceId, channels](SqlConnection &c) { replaceEpgChannels(c, sourceId, channels); });
}

// ---- programmes by generation ------------------------------------------------

QString EpgDao::deletionPassSql(GenerationRange range)
{
    // A range condition with ORDER BY id would sort every remaining row of the
    // range on each pass; the ids of a source grow with its generations, so the
    // lowest ids of a range are those of its lowest generation, which the index
    // gives in id order.
    QString gen;
    // With generations 3 and 4 stored and a bound of 5, "below" works on 3 until it is empty and
    // then on 4. When the range holds nothing, MIN gives NULL, which equals no gen, so the pass
    // deletes no row.
    if (range == GenerationRange::below)
        gen = QStringLiteral("(SELECT MIN(gen) FROM epg_programmes WHERE source_id = ?1 AND gen < ?2)");
    else if (range == GenerationRange::above)
        gen = QStringLiteral("(SELECT MIN(gen) FROM epg_programmes WHERE source_id = ?1 AND gen > ?2)");
    else
        gen = QStringLiteral("?2");
    // The parameters are numbered because the source id and the bound can occur twice in the text:
    // ?1 is the source, ?2 the bound and ?3 the row limit. The limit sits in the subselect, since
    // a plain SQLite build accepts no LIMIT on DELETE itself.
    return QStringLiteral("DELETE FROM epg_programmes WHERE id IN (SELECT id FROM epg_programmes WHERE source_id = ?1 "
                          "AND gen = ") +
           gen + QStringLiteral(" ORDER BY id LIMIT ?3)");
}

// Deletes at most kDeletionPassRows rows and returns how many. A smaller number means that one
// generation ran out, not that the range is empty; deletionPass settles that.
qint64 EpgDao::deleteProgrammesPass(SqlConnection &c, qint64 sourceId, GenerationRange range, qint64 gen)
{
    return c.executeWrite(deletionPassSql(range), {sourceId, gen, kDeletionPassRows});
}

namespace {

// The result of one pass: how many rows went, and whether the caller has to run another.
struct DeletionPass {
    qint64 deleted = 0;
    bool more = false;
};

// One pass of a batched deletion and whether another one is due.
DeletionPass deletionPass(SqlConnection &c, qint64 sourceId, GenerationRange range, qint64 gen)
{
    const qint64 n = EpgDao::deleteProgrammesPass(c, sourceId, range, gen);
    // A full pass may have left rows behind, so another is due; if it happened to end exactly at
    // the last row, the next one deletes nothing and stops. For a single generation a short pass
    // is the end.
    if (n >= EpgDao::kDeletionPassRows || range == GenerationRange::equal)
        return {n, n >= EpgDao::kDeletionPassRows};
    // A short pass ended the lowest generation of the range; go on while
    // another one is left.
    const QString op = range == GenerationRange::below ? QStringLiteral("<") : QStringLiteral(">");
    // Below 5 with generations 3 and 4, the pass that removes the last rows of 3 is short, yet
    // this still finds 4 and asks for another pass. Once both are empty it finds nothing and the
    // loop ends.
    const bool more =
        c.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM epg_programmes WHERE source_id = ? AND gen ") + op +
                     QStringLiteral(" ?)"),
                 {sourceId, gen})
            .toInt() != 0;
    return {n, more};
}

// Only a generation above the visible one may be discarded.
void requireDiscardable(const EpgSourceState &s, qint64 gen)
{
    // With cur_gen 5, generation 6 passes while 5 and 4 are refused. max_gen is not consulted: a
    // higher number that was not opened passes too and finds no rows to delete.
    if (!(s.curGen < gen))
        throw DatabaseError(
            DatabaseErrorKind::state,
            QStringLiteral("discardEpgGeneration: generation %1 is visible or older (cur %2)").arg(gen).arg(s.curGen));
}

} // namespace

// Runs the passes back to back on the caller's connection, so the worker stays busy until the
// range is empty. The coroutine form below gives other jobs a turn after each pass.
qint64 EpgDao::deleteProgrammesInBatches(SqlConnection &c, qint64 sourceId, GenerationRange range, qint64 gen)
{
    qint64 total = 0;
    DeletionPass pass;
    do {
        pass = deletionPass(c, sourceId, range, gen);
        total += pass.deleted;
    } while (pass.more);
    return total;
}

// The bound is fixed by the caller at the start. A flip that happens between two passes does not
// move it.
QCoro::Task<qint64> EpgDao::deleteProgrammesInBatches(qint64 sourceId, GenerationRange range, qint64 gen)
{
    qint64 total = 0;
    for (;;) {
        // Each pass is a job of its own, so that other clients' statements run in between.
        auto job =
            database().run([=](SqlConnection &c) { return deletionPass(c, sourceId, range, gen); }, kYieldingJob);
        const DeletionPass pass = co_await std::move(job);
        total += pass.deleted;
        if (!pass.more)
            break;
    }
    co_return total;
}

// Reserves the number of the next import. Reading and raising it happen in one transaction, so the
// number is based on the row as it is updated.
qint64 EpgDao::openNextGeneration(SqlConnection &c, qint64 sourceId)
{
    return c.transaction([&](SqlConnection &t) {
        const EpgSourceState s = requireSource(t, sourceId);
        // With cur_gen 4 and max_gen 6, where 5 and 6 were begun but not flipped, the next is 7.
        // An abandoned number is not used again, so a late chunk of that import cannot mix into
        // the new one.
        const qint64 next = std::max(s.curGen, s.maxGen) + 1;
        // Only max_gen moves. Readers stay on cur_gen, and from now on requirePendingGeneration
        // accepts this number alone.
        t.executeWrite(QStringLiteral("UPDATE epg_sources SET max_gen = ? WHERE id = ?"), {next, sourceId});
        return next;
    });
}

// Clears everything but the visible generation, then opens a new one. The deletion above cur_gen
// has to come before the import writes, because the new generation's rows lie in that same range.
qint64 EpgDao::beginEpgGeneration(SqlConnection &c, qint64 sourceId)
{
    const EpgSourceState s = requireSource(c, sourceId);
    deleteProgrammesInBatches(c, sourceId, GenerationRange::above, s.curGen);
    deleteProgrammesInBatches(c, sourceId, GenerationRange::below, s.curGen);
    return openNextGeneration(c, sourceId);
}

QCoro::Task<qint64> EpgDao::beginEpgGeneration(qint64 sourceId)
{
    auto read = requireSource(sourceId);
    const EpgSourceState s = co_await std::move(read);
    // These are rows of imports that did not reach their flip. An import of the same source still
    // under way loses its rows here as well, and its next chunk fails once max_gen has moved, so
    // imports of one source must not overlap.
    auto leftovers = deleteProgrammesInBatches(sourceId, GenerationRange::above, s.curGen);
    co_await std::move(leftovers);
    // What a background deletion of older generations did not finish.
    auto older = deleteProgrammesInBatches(sourceId, GenerationRange::below, s.curGen);
    co_await std::move(older);
    // Posted last, when the deletions are done. The open role clears the loss that an earlier
    // import of this source may have left in the worker; without it the new chunks and the flip
    // would go on failing.
    auto open = database().run([sourceId](SqlConnection &c) { return openNextGeneration(c, sourceId); },
                               guideGroup(JobGroupRole::open, sourceId));
    co_return co_await std::move(open);
}

// Adds programmes to the pending generation and returns how many rows went in, which is less than
// the list's size when some have no usable duration.
qint64 EpgDao::insertProgrammeChunk(SqlConnection &c, qint64 sourceId, qint64 gen, const QList<Programme> &programmes)
{
    // Generations handed out start at 1, since the next one is the highest so far plus one and 0
    // means that none is visible. This is checked before the empty list, so a wrong number fails
    // even without programmes.
    if (gen <= 0)
        throw argumentError("gen", "use EpgDao.beginEpgGeneration", QString::number(gen));
    if (programmes.isEmpty())
        return 0;
    return c.transaction([&](SqlConnection &t) {
        // Checked for every chunk that has programmes and in the same transaction as its rows,
        // because another begin or a flip may have run since the last chunk.
        requirePendingGeneration(t, sourceId, gen);
        std::vector<const Programme *> rows;
        rows.reserve(size_t(programmes.size()));
        for (const Programme &p : programmes)
            if (p->startUtc < p->stopUtc)
                rows.push_back(&p);
        const qsizetype n = qsizetype(rows.size());
        // The text of the first statement, reused for every full one. For 250 rows the statements
        // hold 100, 100 and 50: the first two use this text and the last builds its own. For 40
        // rows this text already has 40 groups and is the only one run.
        const QString full = programmeInsertSql(std::min(n, kProgrammeRowsPerInsert));
        qint64 inserted = 0;
        SqlArgs args;
        args.reserve(size_t(kProgrammeRowsPerInsert * kProgrammeInsertColumns));
        for (qsizetype from = 0; from < n; from += kProgrammeRowsPerInsert) {
            const qsizetype count = std::min(kProgrammeRowsPerInsert, n - from);
            // Empties the values but keeps the memory, so that only the first statement pays for
            // the reserve above.
            args.clear();
            for (qsizetype i = from; i < from + count; ++i)
                appendProgrammeValues(args, sourceId, gen, *rows[size_t(i)]);
            inserted +=
                t.executeWrite(count == kProgrammeRowsPerInsert || from == 0 ? full : programmeInsertSql(count), args);
        }
        return inserted;
    });
}

QCoro::Task<qint64> EpgDao::insertProgrammeChunk(qint64 sourceId, qint64 gen, QList<Programme> programmes)
{
    // The batch role lets the worker put neighbouring chunks into one shared transaction. Copying
    // the list into the job is cheap, as a QList shares its data until one side changes it.
    return database().run(
        [sourceId, gen, programmes](SqlConnection &c) { return insertProgrammeChunk(c, sourceId, gen, programmes); },
        guideGroup(JobGroupRole::batch, sourceId));
}

// Makes the pending generation the visible one and returns its number of programmes. A generation
// without rows is flipped as well and gives 0. A second flip of the same number fails, because it
// is then no longer above cur_gen.
qint64 EpgDao::flipEpgGeneration(SqlConnection &c, qint64 sourceId, qint64 gen, const std::optional<QString> &etag,
                                 UtcMicros fetchedAt, const std::optional<QString> &lastModified)
{
    return c.transaction([&](SqlConnection &t) {
        requirePendingGeneration(t, sourceId, gen);
        const qint64 count = t.scalar(kCountOfGeneration, {sourceId, gen}).toInt();
        // The validators and the fetch time are written in the same update as cur_gen, so a stored
        // etag goes with the generation that readers see. The rows of the old generation stay
        // until one of the deletions of older generations removes them.
        EpgSourcesCompanion update = fetchStamp(etag, fetchedAt, lastModified);
        update.curGen = gen;
        t.update(update, QStringLiteral("id = ?"), {sourceId});
        return count;
    });
}

QCoro::Task<qint64> EpgDao::flipEpgGeneration(qint64 sourceId, qint64 gen, std::optional<QString> etag,
                                              UtcMicros fetchedAt, std::optional<QString> lastModified)
{
    // As a seal this job fails when a lost shared transaction held some of this source's chunks.
    // Without the role an incomplete guide could become visible.
    return database().run(
        [=](SqlConnection &c) { return flipEpgGeneration(c, sourceId, gen, etag, fetchedAt, lastModified); },
        guideGroup(JobGroupRole::seal, sourceId));
}

// Drops the rows of an import that will not be flipped. max_gen stays as it is, so the next begin
// still takes a higher number.
qint64 EpgDao::discardEpgGeneration(SqlConnection &c, qint64 sourceId, qint64 gen)
{
    requireDiscardable(requireSource(c, sourceId), gen);
    return deleteProgrammesInBatches(c, sourceId, GenerationRange::equal, gen);
}

QCoro::Task<qint64> EpgDao::discardEpgGeneration(qint64 sourceId, qint64 gen)
{
    auto read = requireSource(sourceId);
    const EpgSourceState s = co_await std::move(read);
    // Checked once, before the first deletion job; an illegal number therefore costs no write.
    requireDiscardable(s, gen);
    auto task = deleteProgrammesInBatches(sourceId, GenerationRange::equal, gen);
    co_return co_await std::move(task);
}

// Everything below cur_gen is out of the readers' sight, so it can go in any number of steps.
qint64 EpgDao::deleteOlderGenerations(SqlConnection &c, qint64 sourceId)
{
    return deleteProgrammesInBatches(c, sourceId, GenerationRange::below, requireSource(c, sourceId).curGen);
}

QCoro::Task<qint64> EpgDao::deleteOlderGenerations(qint64 sourceId)
{
    auto read = requireSource(sourceId);
    const EpgSourceState s = co_await std::move(read);
    auto task = deleteProgrammesInBatches(sourceId, GenerationRange::below, s.curGen);
    co_return co_await std::move(task);
}

// The task ends once the work is handed over, not once the rows are gone. What the worker does not
// get to before it stops is picked up by the next beginEpgGeneration.
QCoro::Task<void> EpgDao::deleteOlderGenerationsInBackground(qint64 sourceId)
{
    auto read = requireSource(sourceId);
    const EpgSourceState s = co_await std::move(read);
    // cur_gen is captured now. If a later import flips before this work is done, the generation it
    // replaces is not below the captured bound and waits for a later cleanup.
    database().worker()->postBackground([sourceId, cur = s.curGen](SqlConnection &c) {
        // One pass per call: the returned flag tells the worker whether to call again, and a job
        // posted meanwhile waits for a single pass at most.
        return c.transaction(
            [&](SqlConnection &t) { return deletionPass(t, sourceId, GenerationRange::below, cur).more; });
    });
}

bool EpgDao::hasProgrammesInGeneration(SqlConnection &c, qint64 sourceId, qint64 gen)
{
    return c.scalar(kCountOfGeneration, {sourceId, gen}).toInt() > 0;
}

QCoro::Task<bool> EpgDao::hasProgrammesInGeneration(qint64 sourceId, qint64 gen)
{
    return database().run([=](SqlConnection &c) { return hasProgrammesInGeneration(c, sourceId, gen); });
}

QSet<QString> EpgDao::currentXmlIds(SqlConnection &c, qint64 sourceId)
{
    const auto s = sourceState(c, sourceId);
    // An unknown source and one without a flipped generation both give an empty set instead of an
    // error.
    if (!s || s->curGen == 0)
        return {};
    return textSet(
        c.execute(QStringLiteral("SELECT DISTINCT xml_id FROM epg_programmes WHERE source_id = ? AND gen = ?"),
                  {sourceId, s->curGen}));
}

QCoro::Task<QSet<QString>> EpgDao::currentXmlIds(qint64 sourceId)
{
    return database().run([sourceId](SqlConnection &c) { return currentXmlIds(c, sourceId); });
}

// Removes programmes that ended too long ago or start more than seven days ahead, by their stored
// times without any shift. There is no condition on the generation, so a pending one is trimmed as
// well.
qint64 EpgDao::purgeProgrammes(SqlConnection &c, qint64 sourceId, UtcMicros now, qint64 pastDays)
{
    // Asking for 0 days keeps 1 and asking for 30 keeps 7.
    const qint64 days = std::clamp<qint64>(pastDays, 1, 7);
    const qint64 t = storedMicros(now);
    return c.executeWrite(
        QStringLiteral("DELETE FROM epg_programmes WHERE source_id = ? AND (stop_utc < ? OR start_utc > ?)"),
        {sourceId, t - days * kMicrosPerDay, t + 7 * kMicrosPerDay});
}

QCoro::Task<qint64> EpgDao::purgeProgrammes(qint64 sourceId, UtcMicros now, qint64 pastDays)
{
    return database().run([=](SqlConnection &c) { return purgeProgrammes(c, sourceId, now, pastDays); });
}

// ---- links -------------------------------------------------------------------

QSet<QString> EpgDao::xmlIdsMappedElsewhere(SqlConnection &c, qint64 sourceId, qint64 playlistId)
{
    return textSet(
        c.execute(QStringLiteral("SELECT DISTINCT xml_id FROM epg_map WHERE source_id = ? AND playlist_id != ?"),
                  {sourceId, playlistId}));
}

QCoro::Task<QSet<QString>> EpgDao::xmlIdsMappedElsewhere(qint64 sourceId, qint64 playlistId)
{
    return database().run([=](SqlConnection &c) { return xmlIdsMappedElsewhere(c, sourceId, playlistId); });
}

QSet<QString> EpgDao::mappedXmlIds(SqlConnection &c, qint64 sourceId)
{
    return textSet(c.execute(QStringLiteral("SELECT DISTINCT xml_id FROM epg_map WHERE source_id = ?"), {sourceId}));
}

QCoro::Task<QSet<QString>> EpgDao::mappedXmlIds(qint64 sourceId)
{
    return database().run([sourceId](SqlConnection &c) { return mappedXmlIds(c, sourceId); });
}

// Rewrites a playlist's automatic links and leaves the manual ones alone. The order of the entries
// matters: rows inserted earlier get lower rowids, and preferredRows picks the lowest, so the best
// match for a channel has to come first.
void EpgDao::replaceAutomaticMappings(SqlConnection &c, qint64 playlistId, const std::vector<EpgMapEntry> &entries)
{
    c.transaction([&](SqlConnection &t) {
        t.executeWrite(QStringLiteral("DELETE FROM epg_map WHERE playlist_id = ? AND manual = 0"), {playlistId});
        // A channel with a manual link gets no automatic ones beside it, in keeping with
        // setManualLink, which removes them.
        const QSet<QString> manualKeys = textSet(t.execute(
            QStringLiteral("SELECT channel_key FROM epg_map WHERE playlist_id = ? AND manual = 1"), {playlistId}));
        QSet<std::pair<QString, qint64>> written;
        std::vector<EpgMapCompanion> rows;
        for (const EpgMapEntry &e : entries) {
            // Ids are normalized before they are stored, and an entry whose id comes out empty is
            // dropped.
            const QString x = normalizedXmlId(e.xmlId);
            if (x.isEmpty() || manualKeys.contains(e.channelKey))
                continue;
            // One link per channel and source, the first winning. For one channel, entries for
            // sources 1, 2 and again 1 write two rows, and the first of them is the preferred
            // link.
            if (written.contains({e.channelKey, e.sourceId}))
                continue;
            written.insert({e.channelKey, e.sourceId});
            rows.push_back(linkRow(playlistId, e.channelKey, e.sourceId, x, e.rule, false));
        }
        t.insertAll(std::span<const EpgMapCompanion>(rows));
    });
}

QCoro::Task<void> EpgDao::replaceAutomaticMappings(qint64 playlistId, std::vector<EpgMapEntry> entries)
{
    return database().run([playlistId, entries = std::move(entries)](SqlConnection &c) {
        replaceAutomaticMappings(c, playlistId, entries);
    });
}

std::vector<EpgMapEntry> EpgDao::mapEntries(SqlConnection &c, qint64 playlistId)
{
    // Ordering by rowid returns the links in the order of preference in which they were written.
    const SqlResult r = c.execute(QStringLiteral("SELECT channel_key, source_id, xml_id, rule, manual FROM epg_map "
                                                 "WHERE playlist_id = ? ORDER BY rowid"),
                                  {playlistId});
    std::vector<EpgMapEntry> out;
    out.reserve(r.rows.size());
    for (const ResultRow &row : r.rows)
        out.push_back(EpgMapEntry::fromRow(row));
    return out;
}

QCoro::Task<std::vector<EpgMapEntry>> EpgDao::mapEntries(qint64 playlistId)
{
    return database().run([playlistId](SqlConnection &c) { return mapEntries(c, playlistId); });
}

namespace {

struct PreferredRow {
    qint64 rid = 0;
    qint64 sourceId = 0;
    QString xmlId;
    bool manual = false;
};

// The link preference: the manual row, else the lowest rowid.
QHash<QString, PreferredRow> preferredRows(SqlConnection &c, qint64 playlistId, const QStringList &keys)
{
    // The playlist id comes first and then the keys, in the order of the question marks in the
    // statement.
    SqlArgs args{playlistId};
    for (const QString &k : keys)
        args.emplace_back(k);
    const SqlResult r = c.execute(QStringLiteral("SELECT rowid AS rid, channel_key, source_id, xml_id, manual FROM "
                                                 "epg_map WHERE playlist_id = ? AND channel_key IN (") +
                                      placeholders(keys.size()) + QLatin1Char(')'),
                                  args);
    QHash<QString, PreferredRow> kept;
    for (const ResultRow &row : r.rows) {
        // The positions follow the column list above: 0 is the rowid, 1 the channel key used for
        // the map, then source, guide id and the manual flag.
        const PreferredRow candidate{row.at(0).toInt(), row.at(2).toInt(), row.at(3).toText(), row.at(4).toInt() != 0};
        auto it = kept.find(row.at(1).toText());
        if (it == kept.end())
            kept.insert(row.at(1).toText(), candidate);
        else if ((candidate.manual && !it->manual) || (candidate.manual == it->manual && candidate.rid < it->rid))
            *it = candidate;
    }
    return kept;
}

struct SourceShift {
    qint64 shiftMin = 0;
    qint64 curGen = 0;
};

QHash<qint64, SourceShift> sourcesOf(SqlConnection &c, const QHash<QString, PreferredRow> &rows)
{
    // Many channels usually share a few sources, so each source is asked for once. A source that
    // no longer exists is missing from the result, which resolveChunk checks.
    QSet<qint64> ids;
    for (const PreferredRow &p : rows)
        ids.insert(p.sourceId);
    SqlArgs args;
    for (qint64 id : ids)
        args.emplace_back(id);
    const SqlResult r = c.execute(QStringLiteral("SELECT id, shift_min, cur_gen FROM epg_sources WHERE id IN (") +
                                      placeholders(ids.size()) + QLatin1Char(')'),
                                  args);
    QHash<qint64, SourceShift> out;
    for (const ResultRow &row : r.rows)
        out.insert(row.at(0).toInt(), {row.at(1).toInt(), row.at(2).toInt()});
    return out;
}

QHash<QString, qint64> channelShifts(SqlConnection &c, qint64 playlistId, const QStringList &keys)
{
    // The section name is bound first because its question mark stands in the JOIN, ahead of the
    // playlist id in the WHERE.
    SqlArgs args{QStringLiteral("live"), playlistId};
    for (const QString &k : keys)
        args.emplace_back(k);
    const SqlResult r = c.execute(
        QStringLiteral(
            "SELECT c.key, c.epg_shift_min FROM channels c JOIN playlist_sections ps ON ps.playlist_id = "
            "c.playlist_id AND ps.section = ? WHERE c.playlist_id = ? AND c.gen = ps.cur_gen AND c.key IN (") +
            placeholders(keys.size()) + QLatin1Char(')'),
        args);
    QHash<QString, qint64> out;
    for (const ResultRow &row : r.rows)
        out.insert(row.at(0).toText(), row.at(1).isNull() ? 0 : row.at(1).toInt()); // the last row of a key counts
    return out;
}

// Turns the keys of one slice into links with at most three statements: the preferred links, their
// sources and the channels' own shifts. A key without a link is absent from the result.
QHash<QString, ResolvedGuideLink> resolveChunk(SqlConnection &c, qint64 playlistId, const QStringList &keys,
                                               bool ignoreChannelShift)
{
    QHash<QString, ResolvedGuideLink> out;
    const QHash<QString, PreferredRow> kept = preferredRows(c, playlistId, keys);
    if (kept.isEmpty())
        return out;
    const QHash<qint64, SourceShift> sources = sourcesOf(c, kept);
    const QHash<QString, qint64> shifts =
        ignoreChannelShift ? QHash<QString, qint64>() : channelShifts(c, playlistId, keys);
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        const auto source = sources.constFind(it->sourceId);
        if (source == sources.cend())
            continue; // the source is gone
        // The source's shift and the channel's add up: 60 and -30 minutes give 30. The sum is held
        // within kMaxLinkShiftMin, and a channel with no shift of its own counts as 0.
        const qint64 shift = std::clamp(source->shiftMin + shifts.value(it.key(), 0), -EpgDao::kMaxLinkShiftMin,
                                        EpgDao::kMaxLinkShiftMin);
        // The link carries the cur_gen of this moment. After a later flip and cleanup a link kept
        // from before finds no programmes, so it has to be resolved again.
        out.insert(it.key(), {it->sourceId, it->xmlId, source->curGen, shift});
    }
    return out;
}

} // namespace

QHash<QString, ResolvedGuideLink> EpgDao::resolveGuideLinks(SqlConnection &c, qint64 playlistId,
                                                            const QStringList &channelKeys, bool ignoreChannelShift)
{
    return eachSlice<QHash<QString, ResolvedGuideLink>>(
        channelKeys, [&](const QStringList &keys) { return resolveChunk(c, playlistId, keys, ignoreChannelShift); });
}

QCoro::Task<QHash<QString, ResolvedGuideLink>> EpgDao::resolveGuideLinks(qint64 playlistId, QStringList channelKeys,
                                                                         bool ignoreChannelShift)
{
    // One job per slice: a large guide grid does not hold the worker for long.
    return jobPerSlice<QHash<QString, ResolvedGuideLink>>(
        std::move(channelKeys), [playlistId, ignoreChannelShift](SqlConnection &c, const QStringList &keys) {
            // The keys are already one slice, so the slicing inside the called form runs exactly
            // once.
            return resolveGuideLinks(c, playlistId, keys, ignoreChannelShift);
        });
}

void EpgDao::setManualLink(SqlConnection &c, qint64 playlistId, const QString &channelKey, qint64 sourceId,
                           const QString &xmlId)
{
    // Normalized as in the automatic links, so both kinds match the guide ids in the same form.
    const QString x = normalizedXmlId(xmlId);
    // An empty id would leave the channel without any guide.
    if (x.isEmpty())
        throw argumentError("xmlId", "must not be empty", QStringLiteral("\"") + xmlId + QLatin1Char('"'));
    // The old links go and the new one is written in one transaction, so the channel is not seen
    // without a link. The manual link is then its only one, with rule 0.
    c.transaction([&](SqlConnection &t) {
        t.executeWrite(kDeleteChannelLinks, {playlistId, channelKey});
        t.insert(linkRow(playlistId, channelKey, sourceId, x, 0, true));
    });
}

QCoro::Task<void> EpgDao::setManualLink(qint64 playlistId, QString channelKey, qint64 sourceId, QString xmlId)
{
    return database().run([=](SqlConnection &c) { setManualLink(c, playlistId, channelKey, sourceId, xmlId); });
}

void EpgDao::resetToAutomatic(SqlConnection &c, qint64 playlistId, const QString &channelKey,
                              const std::vector<EpgMapEntry> &entries)
{
    // Replaces whatever the channel has, a manual link included, with automatic links. Entries
    // without a usable id are skipped; if none is left, the channel ends up without a link.
    c.transaction([&](SqlConnection &t) {
        t.executeWrite(kDeleteChannelLinks, {playlistId, channelKey});
        QSet<qint64> sources;
        std::vector<EpgMapCompanion> rows;
        for (const EpgMapEntry &e : entries) {
            const QString x = normalizedXmlId(e.xmlId);
            if (x.isEmpty() || sources.contains(e.sourceId))
                continue;
            sources.insert(e.sourceId);
            // The row is written for the channel passed in; the key inside the entry is not looked
            // at. Insertion order again decides which source is preferred.
            rows.push_back(linkRow(playlistId, channelKey, e.sourceId, x, e.rule, false));
        }
        t.insertAll(std::span<const EpgMapCompanion>(rows));
    });
}

QCoro::Task<void> EpgDao::resetToAutomatic(qint64 playlistId, QString channelKey, std::vector<EpgMapEntry> entries)
{
    return database().run([playlistId, channelKey, entries = std::move(entries)](SqlConnection &c) {
        resetToAutomatic(c, playlistId, channelKey, entries);
    });
}

// ---- programmes by link -----------------------------------------------------

namespace {

qint64 shiftMicrosOf(const ResolvedGuideLink &link) { return link.shiftMin * kMicrosPerMinute; }

// A stored time for an instant read through a link: the instant minus the shift.
qint64 storedBound(UtcMicros t, const ResolvedGuideLink &link)
{
    // With a shift of +60 minutes a programme stored at 19:00 is shown at 20:00, so a question
    // about 20:00 has to look for 19:00. The addition saturates, so an open-ended bound stays at
    // the end of the range and does not wrap around.
    return storedMicros(addSaturated(t, Micros(-shiftMicrosOf(link))));
}

// Where the columns of epg_programmes sit in a result, found on its first row.
class ProgrammeColumns {
public:
    // The order must match kNames, as the constructor pairs the two by index; count gives both
    // arrays their size.
    enum Column {
        id,
        startUtc,
        stopUtc,
        title,
        subTitle,
        descr,
        category,
        icon,
        season,
        episode,
        catchupId,
        hasArchive,
        serverStartText,
        count
    };

    explicit ProgrammeColumns(const SqlRowView &row)
    {
        // Looked up once per result, so that the rows after the first read by position and need no
        // search by name. A column that the result lacks gets a negative position, which the two
        // readers below test.
        for (int c = 0; c < count; ++c)
            at_[c] = row.columnIndex(kNames[c]);
    }
    // A column the table never leaves empty: a mapping error when the result lacks it.
    template <typename T>
    void required(const SqlRowView &row, Column c, T &out) const
    {
        if (at_[c] < 0 || row.isNull(at_[c])) {
            const TableInfo &table = EpgProgrammeRow::info();
            throw missingColumnError(table, table.columns[table.columnIndex(QString::fromLatin1(kNames[c]))]);
        }
        row.read(at_[c], out);
    }
    // A column missing from the result leaves the field unset and raises no error.
    template <typename T>
    void optional(const SqlRowView &row, Column c, std::optional<T> &out) const
    {
        if (at_[c] >= 0)
            row.read(at_[c], out);
    }

private:
    static constexpr const char *kNames[count] = {
        "id",     "start_utc", "stop_utc",   "title",       "sub_title",        "descr", "category", "icon",
        "season", "episode",   "catchup_id", "has_archive", "server_start_text"};
    int at_[count] = {};
};

// A result row of epg_programmes as a programme of the link: stored times
// moved by the link's shift, source and generation from the link, and the
// link's guide id, which the statement matched. `storedStop` receives the
// row's stop as stored.
Programme programmeFromRow(const SqlRowView &row, const ProgrammeColumns &at, const ResolvedGuideLink &link,
                           qint64 *storedStop = nullptr)
{
    using C = ProgrammeColumns;
    Programme::Data d;
    // The stored times are read into plain numbers first, because the programme takes the shifted
    // ones and the caller may want the stop as it was.
    qint64 start = 0, stop = 0;
    at.required(row, C::id, d.id);
    at.required(row, C::startUtc, start);
    at.required(row, C::stopUtc, stop);
    at.required(row, C::title, d.title);
    at.optional(row, C::subTitle, d.subTitle);
    at.optional(row, C::descr, d.descr);
    at.optional(row, C::category, d.category);
    at.optional(row, C::icon, d.icon);
    at.optional(row, C::season, d.season);
    at.optional(row, C::episode, d.episode);
    at.optional(row, C::catchupId, d.catchupId);
    at.optional(row, C::hasArchive, d.hasArchive);
    at.optional(row, C::serverStartText, d.serverStartText);
    const Micros shift(shiftMicrosOf(link));
    d.sourceId = link.sourceId;
    d.xmlId = link.xmlId;
    d.gen = link.gen;
    d.startUtc = addSaturated(utcFromMicros(start), shift);
    d.stopUtc = addSaturated(utcFromMicros(stop), shift);
    // nowNextAt uses this value as the bound of its next statement, which compares stored times;
    // it needs no shifting back.
    if (storedStop)
        *storedStop = stop;
    return Programme(std::move(d));
}

// The programmes of a statement over epg_programmes of the link, in its order.
QList<Programme> programmesOf(SqlConnection &c, const QString &sql, const ResolvedGuideLink &link, SqlArgs args,
                              qint64 *lastStoredStop = nullptr)
{
    // The link's three values fill the first three parameters of kProgrammeOfLink, and the
    // caller's follow in the order of its own conditions.
    SqlArgs all{link.sourceId, link.xmlId, link.gen};
    for (SqlValue &v : args)
        all.push_back(std::move(v));
    QList<Programme> out;
    std::optional<ProgrammeColumns> at;
    c.forEachRow(sql, all, [&](const SqlRowView &row) {
        if (!at)
            at.emplace(row);
        // Each row overwrites the stored stop, so after several rows it is that of the last.
        // firstProgramme is used with statements limited to one row, where it belongs to the row
        // returned.
        out.append(programmeFromRow(row, *at, link, lastStoredStop));
    });
    return out;
}

// Returns nothing when no row matches, and then leaves storedStop as the caller set it.
std::optional<Programme> firstProgramme(SqlConnection &c, const QString &sql, const ResolvedGuideLink &link,
                                        SqlArgs args, qint64 *storedStop = nullptr)
{
    QList<Programme> rows = programmesOf(c, sql, link, std::move(args), storedStop);
    if (rows.isEmpty())
        return std::nullopt;
    return std::move(rows.front());
}

// The common start of the statements below, ending in AND for their own conditions. It has to be
// defined before them: constants of one source file are built in the order in which they stand.
const QString kProgrammeOfLink = QStringLiteral("SELECT * FROM epg_programmes WHERE source_id = ? AND xml_id = ? AND "
                                                "gen = ? AND ");
// Finds every programme that overlaps the window, touching ends excluded. For 20:00 to 21:00, one
// running from 19:30 to 20:01 is in, while one ending at 20:00 or starting at 21:00 is out.
const QString kProgrammesInWindow =
    kProgrammeOfLink + QStringLiteral("start_utc < ? AND stop_utc > ? ORDER BY start_utc");
// A programme is on from its start up to, but not including, its stop. When several overlap, the
// one that started last is taken.
const QString kNowOfLink =
    kProgrammeOfLink + QStringLiteral("start_utc <= ? AND stop_utc > ? ORDER BY start_utc DESC LIMIT 1");
const QString kFirstFromOfLink = kProgrammeOfLink + QStringLiteral("start_utc >= ? ORDER BY start_utc LIMIT 1");
const QString kFirstAfterOfLink = kProgrammeOfLink + QStringLiteral("start_utc > ? ORDER BY start_utc LIMIT 1");

} // namespace

QList<Programme> EpgDao::programmesInWindow(SqlConnection &c, const ResolvedGuideLink &link, UtcMicros from,
                                            UtcMicros to)
{
    // The end of the window goes first, because the statement tests start_utc against it before it
    // tests stop_utc against the beginning.
    return programmesOf(c, kProgrammesInWindow, link, {storedBound(to, link), storedBound(from, link)});
}

QCoro::Task<QList<Programme>> EpgDao::programmesInWindow(ResolvedGuideLink link, UtcMicros from, UtcMicros to)
{
    return database().run([link, from, to](SqlConnection &c) { return programmesInWindow(c, link, from, to); });
}

// Resolves the links of a slice together and then runs one window query per linked channel.
QHash<QString, QList<Programme>> EpgDao::programmesForChannels(SqlConnection &c, qint64 playlistId,
                                                               const QStringList &channelKeys, UtcMicros from,
                                                               bool ignoreChannelShift, UtcMicros to)
{
    return eachSlice<QHash<QString, QList<Programme>>>(channelKeys, [&](const QStringList &keys) {
        QHash<QString, QList<Programme>> out;
        const QHash<QString, ResolvedGuideLink> links = resolveChunk(c, playlistId, keys, ignoreChannelShift);
        for (const QString &key : keys) {
            const auto link = links.constFind(key);
            // Every requested key gets an entry, an empty list when it has no link.
            // currentProgrammes differs in this: it leaves such keys out.
            out.insert(key, link == links.cend() ? QList<Programme>() : programmesInWindow(c, *link, from, to));
        }
        return out;
    });
}

QCoro::Task<QHash<QString, QList<Programme>>> EpgDao::programmesForChannels(qint64 playlistId, QStringList channelKeys,
                                                                            UtcMicros from, bool ignoreChannelShift,
                                                                            UtcMicros to)
{
    // One job per slice: its links and programmes agree, and other work runs between slices.
    return jobPerSlice<QHash<QString, QList<Programme>>>(
        std::move(channelKeys), [playlistId, from, ignoreChannelShift, to](SqlConnection &c, const QStringList &keys) {
            return programmesForChannels(c, playlistId, keys, from, ignoreChannelShift, to);
        });
}

QList<Programme> EpgDao::programmesOfChannel(SqlConnection &c, qint64 playlistId, const QString &channelKey,
                                             UtcMicros from, bool ignoreChannelShift, UtcMicros to)
{
    return programmesForChannels(c, playlistId, {channelKey}, from, ignoreChannelShift, to).value(channelKey);
}

QCoro::Task<QList<Programme>> EpgDao::programmesOfChannel(qint64 playlistId, QString channelKey, UtcMicros from,
                                                          bool ignoreChannelShift, UtcMicros to)
{
    return database().run(
        [=](SqlConnection &c) { return programmesOfChannel(c, playlistId, channelKey, from, ignoreChannelShift, to); });
}

// Finds the programme on at an instant and the one after it. At 20:15, with programmes from 20:00
// to 21:00 and from 21:00 to 22:00, these are the two results; in a gap there is no current one,
// but the next is still found.
NowNext EpgDao::nowNextAt(SqlConnection &c, const ResolvedGuideLink &link, UtcMicros t)
{
    const qint64 a = storedBound(t, link);
    NowNext out;
    qint64 nowStop = 0;
    out.now = firstProgramme(c, kNowOfLink, link, {a, a}, &nowStop);
    // After a current programme the next is the first to start at or after its stop, so one that
    // overlaps it is passed over. Without a current one the start must lie strictly after the
    // instant.
    out.next = out.now ? firstProgramme(c, kFirstFromOfLink, link, {nowStop})
                       : firstProgramme(c, kFirstAfterOfLink, link, {a});
    return out;
}

QCoro::Task<NowNext> EpgDao::nowNextAt(ResolvedGuideLink link, UtcMicros t)
{
    return database().run([link, t](SqlConnection &c) { return nowNextAt(c, link, t); });
}

QHash<QString, NowNext> EpgDao::currentProgrammes(SqlConnection &c, qint64 playlistId, const QStringList &channelKeys,
                                                  UtcMicros t, bool ignoreChannelShift)
{
    return eachSlice<QHash<QString, NowNext>>(channelKeys, [&](const QStringList &keys) {
        QHash<QString, NowNext> out;
        const QHash<QString, ResolvedGuideLink> links = resolveChunk(c, playlistId, keys, ignoreChannelShift);
        for (const QString &key : keys) {
            // A linked channel is entered even when its guide has nothing for the time; both parts
            // are then empty.
            if (const auto link = links.constFind(key); link != links.cend())
                out.insert(key, nowNextAt(c, *link, t));
        }
        return out;
    });
}

QCoro::Task<QHash<QString, NowNext>> EpgDao::currentProgrammes(qint64 playlistId, QStringList channelKeys, UtcMicros t,
                                                               bool ignoreChannelShift)
{
    return jobPerSlice<QHash<QString, NowNext>>(
        std::move(channelKeys), [playlistId, t, ignoreChannelShift](SqlConnection &c, const QStringList &keys) {
            return currentProgrammes(c, playlistId, keys, t, ignoreChannelShift);
        });
}

// Takes the icon from the guide channel of each key's preferred link. The inner select repeats the
// rule of preferredRows, manual first and then the lowest rowid, and has to change together with
// it. If that guide channel has no icon, the key is left out; no other link of the channel is
// tried.
QHash<QString, QString> EpgDao::channelIcons(SqlConnection &c, qint64 playlistId, const QStringList &channelKeys)
{
    return eachSlice<QHash<QString, QString>>(channelKeys, [&](const QStringList &keys) {
        SqlArgs args{playlistId};
        for (const QString &k : keys)
            args.emplace_back(k);
        const SqlResult r = c.execute(
            QStringLiteral("SELECT m.channel_key, c.icon FROM epg_map m JOIN epg_channels c ON c.source_id = "
                           "m.source_id AND c.xml_id = m.xml_id WHERE m.playlist_id = ? AND m.channel_key IN (") +
                placeholders(keys.size()) +
                QStringLiteral(") AND m.rowid = (SELECT chosen.rowid FROM epg_map chosen WHERE chosen.playlist_id = "
                               "m.playlist_id AND chosen.channel_key = m.channel_key ORDER BY chosen.manual DESC, "
                               "chosen.rowid LIMIT 1) AND c.icon IS NOT NULL AND TRIM(c.icon) <> ''"),
            args);
        QHash<QString, QString> out;
        for (const ResultRow &row : r.rows)
            out.insert(row.at(0).toText(), row.at(1).toText());
        return out;
    });
}

QCoro::Task<QHash<QString, QString>> EpgDao::channelIcons(qint64 playlistId, QStringList channelKeys)
{
    return jobPerSlice<QHash<QString, QString>>(
        std::move(channelKeys),
        [playlistId](SqlConnection &c, const QStringList &keys) { return channelIcons(c, playlistId, keys); });
}

QList<MappingChannel> EpgDao::mappingChannels(SqlConnection &c, qint64 playlistId)
{
    // Gives one row per channel key of the live section's visible generation, although a key may
    // occur on several channels and in several categories; MIN settles which of the differing
    // values is shown. A channel counts when at least one of its categories is not hidden or when
    // it has a manual link, so that such a link can still be found and changed.
    const SqlResult r = c.execute(
        QStringLiteral("SELECT c.key AS k, MIN(c.name) AS n, MIN(c.epg_xml_id) AS xid, MIN(c.tvg_name) AS tn, "
                       "MIN(c.epg_name_key) AS nk FROM channels c JOIN playlist_sections ps ON ps.playlist_id = "
                       "c.playlist_id AND ps.section = ? JOIN channel_categories cc ON cc.channel_id = c.id AND "
                       "cc.gen = ps.cur_gen JOIN categories g ON g.id = cc.category_id WHERE c.playlist_id = ? AND "
                       "c.gen = ps.cur_gen AND (g.hidden = 0 OR EXISTS (SELECT 1 FROM epg_map m WHERE "
                       "m.playlist_id = c.playlist_id AND m.channel_key = c.key AND m.manual = 1)) GROUP BY c.key "
                       "ORDER BY n COLLATE NOCASE, c.key"),
        {QStringLiteral("live"), playlistId});
    const auto optionalText = [](const SqlValue &v) {
        return v.isNull() ? std::optional<QString>() : std::optional<QString>(v.toText());
    };
    // Every category of each listed channel, so that the screens can leave
    // out those of the categories parental control excludes.
    const SqlResult memberships =
        c.execute(QStringLiteral("SELECT DISTINCT c.key, lx.category_id FROM channels c JOIN playlist_sections ps ON "
                                 "ps.playlist_id = c.playlist_id AND ps.section = ? JOIN channel_categories lx ON "
                                 "lx.channel_id = c.id WHERE c.playlist_id = ? AND c.gen = ps.cur_gen ORDER BY c.key, "
                                 "lx.category_id"),
                  {QStringLiteral("live"), playlistId});
    // Grouped by channel key like the list itself, so channels that share a key share their
    // categories. The statement's order and DISTINCT leave each list ascending and without
    // repeats.
    QHash<QString, std::vector<qint64>> categories;
    for (const ResultRow &row : memberships.rows)
        categories[row.at(0).toText()].push_back(row.at(1).toInt());
    QList<MappingChannel> out;
    out.reserve(qsizetype(r.rows.size()));
    for (const ResultRow &row : r.rows) {
        const QString key = row.at(0).toText();
        // A missing name or name key becomes an empty string, while the guide id and the tvg name
        // stay unset, so that the caller can tell an absent value from an empty one.
        out.append({key, row.at(1).isNull() ? QString() : row.at(1).toText(), optionalText(row.at(2)),
                    optionalText(row.at(3)), row.at(4).isNull() ? QString() : row.at(4).toText(),
                    categories.value(key)});
    }
    return out;
}

QCoro::Task<QList<MappingChannel>> EpgDao::mappingChannels(qint64 playlistId)
{
    return database().run([playlistId](SqlConnection &c) { return mappingChannels(c, playlistId); });
}

} // namespace torvel
