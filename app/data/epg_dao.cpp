#include "data/epg_dao.h"

#include "frame/json.h"

#include <QSet>

namespace torvel {

namespace {
const QString kSourceById = QStringLiteral("SELECT * FROM epg_sources WHERE id = ?");

DatabaseError unknownSource(qint64 id)
{
    return DatabaseError(DatabaseErrorKind::state, QStringLiteral("unknown EPG source ") + QString::number(id));
}
} // namespace

EpgSourceState EpgSourceState::fromRow(const EpgSourceRow &row)
{
    EpgSourceState s;
    s.id = row.id;
    s.url = row.url;
    s.etag = row.etag;
    s.lastModified = row.lastModified;
    if (row.fetchedAt)
        s.fetchedAt = utcFromStoredMicros(*row.fetchedAt);
    s.shiftMin = row.shiftMin;
    s.curGen = row.curGen;
    s.maxGen = row.maxGen;
    return s;
}

EpgMapEntry EpgMapEntry::fromRow(const ResultRow &row)
{
    return {row.value(QStringLiteral("channel_key")).toText(), row.value(QStringLiteral("source_id")).toInt(),
            row.value(QStringLiteral("xml_id")).toText(), row.value(QStringLiteral("rule")).toInt(),
            row.value(QStringLiteral("manual")).toInt() != 0};
}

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

QCoro::Task<qint64> EpgDao::registerSource(QString url, std::optional<qint64> shiftMin)
{
    if (shiftMin && (*shiftMin < -kMaxShiftMin || *shiftMin > kMaxShiftMin))
        throw DatabaseError(DatabaseErrorKind::argument, QStringLiteral("shiftMin: must lie in -1440..1440"));
    auto task = db_.run([url, shiftMin](SqlConnection &c) {
        auto comp = EpgSourcesCompanion::insert({url});
        if (shiftMin)
            comp.shiftMin = *shiftMin;
        c.insert(comp, InsertMode::orIgnore);
        return c.scalar(QStringLiteral("SELECT id FROM epg_sources WHERE url = ?"), {url}).toInt();
    });
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<EpgSourceState>> EpgDao::sourceById(qint64 id)
{
    auto task = db_.select<EpgSourceRow>(kSourceById, {id});
    const auto rows = co_await std::move(task);
    if (rows.empty())
        co_return std::nullopt;
    co_return EpgSourceState::fromRow(rows.front());
}

QCoro::Task<std::optional<EpgSourceState>> EpgDao::sourceByUrl(QString url)
{
    auto task = db_.select<EpgSourceRow>(QStringLiteral("SELECT * FROM epg_sources WHERE url = ?"), {url});
    const auto rows = co_await std::move(task);
    if (rows.empty())
        co_return std::nullopt;
    co_return EpgSourceState::fromRow(rows.front());
}

QCoro::Task<std::vector<EpgSourceState>> EpgDao::listSources()
{
    auto task = db_.select<EpgSourceRow>(QStringLiteral("SELECT * FROM epg_sources ORDER BY id"));
    const auto rows = co_await std::move(task);
    std::vector<EpgSourceState> out;
    for (const auto &r : rows)
        out.push_back(EpgSourceState::fromRow(r));
    co_return out;
}

QCoro::Task<void> EpgDao::setShift(qint64 sourceId, qint64 shiftMin)
{
    if (shiftMin < -kMaxShiftMin || shiftMin > kMaxShiftMin)
        throw DatabaseError(DatabaseErrorKind::argument, QStringLiteral("shiftMin: must lie in -1440..1440"));
    auto task = db_.execute(QStringLiteral("UPDATE epg_sources SET shift_min = ? WHERE id = ?"), {shiftMin, sourceId});
    co_await std::move(task);
}

void EpgDao::replaceEpgChannels(SqlConnection &c, qint64 sourceId, const QList<EpgChannel> &channels)
{
    c.transaction([&](SqlConnection &t) {
        t.executeWrite(QStringLiteral("DELETE FROM epg_channels WHERE source_id = ?"), {sourceId});
        QSet<QString> seen;
        std::vector<EpgChannelsCompanion> rows;
        for (const EpgChannel &ch : channels) {
            if (seen.contains(ch->xmlId))
                continue;
            seen.insert(ch->xmlId);
            auto comp = EpgChannelsCompanion::insert({sourceId, ch->xmlId});
            comp.displayNames = QString::fromStdString(value::json(ch->displayNames).dump());
            comp.icon = ch->icon;
            rows.push_back(std::move(comp));
        }
        t.insertAll(std::span<const EpgChannelsCompanion>(rows));
    });
}

QCoro::Task<void> EpgDao::replaceEpgChannels(qint64 sourceId, QList<EpgChannel> channels)
{
    auto task = db_.run([sourceId, channels](SqlConnection &c) { replaceEpgChannels(c, sourceId, channels); });
    co_await std::move(task);
}

QCoro::Task<qint64> EpgDao::beginEpgGeneration(qint64 sourceId)
{
    auto task = db_.run([sourceId](SqlConnection &c) {
        auto row = c.selectOne<EpgSourceRow>(kSourceById, {sourceId});
        if (!row)
            throw unknownSource(sourceId);
        while (c.executeWrite(QStringLiteral("DELETE FROM epg_programmes WHERE id IN (SELECT id FROM epg_programmes "
                                             "WHERE source_id = ? AND gen > ? LIMIT 5000)"),
                              {sourceId, row->curGen}) > 0) {}
        return c.transaction([&](SqlConnection &t) {
            const qint64 next = std::max(row->curGen, row->maxGen) + 1;
            t.executeWrite(QStringLiteral("UPDATE epg_sources SET max_gen = ? WHERE id = ?"), {next, sourceId});
            return next;
        });
    });
    co_return co_await std::move(task);
}

QCoro::Task<qint64> EpgDao::insertProgrammes(qint64 sourceId, qint64 gen, QList<Programme> programmes)
{
    if (gen <= 0)
        throw DatabaseError(DatabaseErrorKind::argument, QStringLiteral("gen: use EpgDao.beginEpgGeneration"));
    std::vector<EpgProgrammesCompanion> rows;
    for (const Programme &p : programmes) {
        if (!(p->startUtc < p->stopUtc))
            continue;
        auto c = EpgProgrammesCompanion::insert(
            {sourceId, p->xmlId, gen, storedMicros(p->startUtc), storedMicros(p->stopUtc)});
        c.title = p->title;
        c.subTitle = p->subTitle;
        c.descr = p->descr;
        c.category = p->category;
        c.icon = p->icon;
        c.season = p->season;
        c.episode = p->episode;
        c.catchupId = p->catchupId;
        c.hasArchive = p->hasArchive;
        c.serverStartText = p->serverStartText;
        rows.push_back(std::move(c));
    }
    auto task = db_.insertAll(std::move(rows));
    co_return co_await std::move(task);
}

qint64 EpgDao::flipEpgGeneration(SqlConnection &c, qint64 sourceId, qint64 gen, const std::optional<QString> &etag,
                                 const std::optional<QString> &lastModified, UtcMicros now)
{
    return c.transaction([&](SqlConnection &t) {
        auto row = t.selectOne<EpgSourceRow>(kSourceById, {sourceId});
        if (!row)
            throw unknownSource(sourceId);
        if (!(row->curGen < gen && gen == row->maxGen))
            throw DatabaseError(
                DatabaseErrorKind::state,
                QStringLiteral("EPG generation %1 is not the pending one for source %2 (cur %3, max %4)")
                    .arg(gen)
                    .arg(sourceId)
                    .arg(row->curGen)
                    .arg(row->maxGen));
        const qint64 count =
            t.scalar(QStringLiteral("SELECT COUNT(*) AS n FROM epg_programmes WHERE source_id = ? AND gen = ?"),
                     {sourceId, gen})
                .toInt();
        EpgSourcesCompanion update;
        update.curGen = gen;
        update.fetchedAt = storedMicros(now);
        if (etag)
            update.etag = std::optional<QString>(*etag);
        if (lastModified)
            update.lastModified = std::optional<QString>(*lastModified);
        t.update(update, QStringLiteral("id = ?"), {sourceId});
        return count;
    });
}

QCoro::Task<qint64> EpgDao::flipEpgGeneration(qint64 sourceId, qint64 gen, std::optional<QString> etag,
                                              std::optional<QString> lastModified, UtcMicros now)
{
    auto task = db_.run([=](SqlConnection &c) { return flipEpgGeneration(c, sourceId, gen, etag, lastModified, now); });
    co_return co_await std::move(task);
}

QCoro::Task<void> EpgDao::setManualLink(qint64 playlistId, QString channelKey, qint64 sourceId, QString xmlId)
{
    const QString x = normalizedXmlId(xmlId);
    if (x.isEmpty())
        throw DatabaseError(DatabaseErrorKind::argument, QStringLiteral("xmlId: must not be empty"));
    auto task = db_.transaction([=](SqlConnection &c) {
        c.executeWrite(QStringLiteral("DELETE FROM epg_map WHERE playlist_id = ? AND channel_key = ?"),
                       {playlistId, channelKey});
        auto comp = EpgMapCompanion::insert({playlistId, channelKey, sourceId, x, 0});
        comp.manual = true;
        c.insert(comp);
    });
    co_await std::move(task);
}

QCoro::Task<void> EpgDao::replaceAutomaticLinks(qint64 playlistId, std::vector<EpgMapCompanion> links)
{
    // Guide channel ids are compared in their trimmed, lower-case form everywhere.
    for (EpgMapCompanion &link : links)
        if (link.xmlId.present())
            link.xmlId = normalizedXmlId(link.xmlId.get());
    auto shared = std::make_shared<std::vector<EpgMapCompanion>>(std::move(links));
    auto task = db_.transaction([playlistId, shared](SqlConnection &c) {
        c.executeWrite(QStringLiteral("DELETE FROM epg_map WHERE playlist_id = ? AND manual = 0"), {playlistId});
        // A channel that has a link set by hand for a source keeps it.
        c.insertAll(std::span<const EpgMapCompanion>(*shared), InsertMode::orIgnore);
    });
    co_await std::move(task);
}

QCoro::Task<std::vector<EpgMapEntry>> EpgDao::links(qint64 playlistId)
{
    auto task = db_.execute(QStringLiteral("SELECT channel_key, source_id, xml_id, rule, manual FROM epg_map "
                                           "WHERE playlist_id = ? ORDER BY rowid"),
                            {playlistId});
    const SqlResult r = co_await std::move(task);
    std::vector<EpgMapEntry> out;
    for (const ResultRow &row : r.rows)
        out.push_back(EpgMapEntry::fromRow(row));
    co_return out;
}

} // namespace torvel
