#include "guide/epg_sync_service.h"

#include "data/epg_dao.h"
#include "frame/log.h"
#include "frame/settings/settings_store.h"
#include "sources/epg_source_candidates.h"
#include "sources/playlists_dao.h"

#include <QElapsedTimer>
#include <QLocale>

namespace torvel {

QString systemLocaleName() { return QLocale::system().name(); }

QString guideDisplayLanguage(const QString &localeSetting, const std::function<QString()> &platformLocale)
{
    if (localeSetting != u"system")
        return localeSetting;
    try {
        const QString name = platformLocale ? platformLocale() : QString();
        const QString language = name.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
        if (language == u"en" || language == u"ar" || language == u"fr")
            return language;
    } catch (...) {}
    return QStringLiteral("en");
}

EpgSyncService::EpgSyncService(CatalogDatabase &db, const SettingsStore &settings, LocaleSource platformLocale)
    : db_(db), settings_(settings), platformLocale_(std::move(platformLocale)), tail_(makeCompleter())
{
    tail_->complete();
}

EpgSyncService::~EpgSyncService() { *alive_ = false; }

QCoro::Task<EpgSyncResult> awaitEpgSync(EpgSyncFuture future)
{
    co_await awaitCompleter(future->done);
    const EpgSyncResult result = *future->result; // shared: never moved from
    co_return result;
}

QCoro::Task<EpgSyncResult> EpgSyncService::syncPlaylist(qint64 playlistId)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    const auto elapsed = [&stopwatch] { return std::chrono::microseconds(stopwatch.nsecsElapsed() / 1000); };
    try {
        if (!body_) {
            logLine(QStringLiteral("Guide sync of playlist ") + QString::number(playlistId) +
                    QStringLiteral(" skipped: guide import is not available in this build"));
            EpgSyncResult failed(playlistId, SyncPhase::failed, elapsed());
            failed.error = EpgSyncError::internal;
            co_return failed;
        }
        SyncBody body = body_;
        auto run = body(playlistId);
        const EpgSyncResult result = co_await std::move(run);
        co_return result;
    } catch (...) {
        EpgSyncResult failed(playlistId, SyncPhase::failed, elapsed());
        failed.error = EpgSyncError::internal;
        co_return failed;
    }
}

EpgSyncFuture EpgSyncService::queueSync(qint64 playlistId)
{
    if (const auto it = inFlight_.find(playlistId); it != inFlight_.end())
        return it->second;
    auto future = std::make_shared<EpgSyncTicket>();
    CompleterPtr previous = tail_;
    tail_ = future->done;
    inFlight_[playlistId] = future;
    runQueued(this, alive_, std::move(previous), playlistId, future); // runs on by itself
    return future;
}

QCoro::Task<void> EpgSyncService::runQueued(EpgSyncService *service, std::shared_ptr<bool> alive, CompleterPtr previous,
                                            qint64 playlistId, EpgSyncFuture future)
{
    co_await awaitCompleter(previous);
    if (*alive) {
        auto sync = service->syncPlaylist(playlistId);
        future->result.emplace(co_await std::move(sync));
    } else {
        EpgSyncResult cancelled(playlistId, SyncPhase::cancelled, std::chrono::microseconds(0));
        future->result.emplace(cancelled);
    }
    if (*alive) {
        const auto it = service->inFlight_.find(playlistId);
        if (it != service->inFlight_.end() && it->second == future)
            service->inFlight_.erase(it);
    }
    future->done->complete();
}

QCoro::Task<qint64> EpgSyncService::removeUnusedEpgSources()
{
    try {
        PlaylistsDao playlists(db_);
        const QList<Playlist> all = co_await playlists.listPlaylists();
        QSet<QString> used;
        for (const Playlist &p : all)
            for (const QString &url : playlistEpgUrls(p))
                used.insert(url);
        EpgDao dao(db_);
        auto removal = dao.removeOrphanSources(std::move(used));
        const qint64 removed = co_await std::move(removal);
        co_return removed;
    } catch (...) {
        co_return 0;
    }
}

QCoro::Task<EpgSyncService::MatchingInput> EpgSyncService::liveChannelsForMatching(qint64 playlistId)
{
    auto task = db_.execute(
        QStringLiteral(
            "SELECT DISTINCT c.key AS k, c.name AS n, c.epg_xml_id AS xid, c.tvg_name AS tn, c.epg_name_key AS nk, "
            "c.catchup_days AS cd FROM channels c JOIN playlist_sections ps ON ps.playlist_id = c.playlist_id AND "
            "ps.section = ? JOIN channel_categories cc ON cc.channel_id = c.id AND cc.gen = ps.cur_gen JOIN "
            "categories g ON g.id = cc.category_id WHERE c.playlist_id = ? AND c.gen = ps.cur_gen AND g.hidden = 0"),
        {storedText(Section::live), playlistId});
    const SqlResult r = co_await std::move(task);
    MatchingInput out;
    out.channels.reserve(qsizetype(r.rows.size()));
    for (const ResultRow &row : r.rows) {
        out.maxCatchupDays = std::max(out.maxCatchupDays, row.at(5).toInt());
        auto key = tryParseItemKey(row.at(0).toText());
        if (!key)
            continue;
        auto optionalText = [&](int i) {
            return row.at(i).isNull() ? std::nullopt : std::optional<QString>(row.at(i).toText());
        };
        // The stored name key as it is, even when empty.
        out.channels << EpgMatchChannel(std::move(*key), row.at(1).toText(), row.at(4).toText(), optionalText(2),
                                        optionalText(3));
    }
    co_return out;
}

QCoro::Task<QList<EpgManualLink>> EpgSyncService::manualLinks(qint64 playlistId)
{
    EpgDao dao(db_);
    auto task = dao.mapEntries(playlistId);
    const std::vector<EpgMapEntry> entries = co_await std::move(task);
    QList<EpgManualLink> out;
    for (const EpgMapEntry &e : entries) {
        if (!e.manual)
            continue;
        if (auto key = tryParseItemKey(e.channelKey))
            out << EpgManualLink(std::move(*key), e.sourceId, e.xmlId);
    }
    co_return out;
}

QCoro::Task<QSet<QString>> EpgSyncService::mappedXmlIds(qint64 sourceId)
{
    EpgDao dao(db_);
    auto task = dao.mappedXmlIds(sourceId);
    co_return co_await std::move(task);
}

QString EpgSyncService::displayNameLanguage() const
{
    return guideDisplayLanguage(settings_.read(settings::locale), platformLocale_);
}

QCoro::Task<void> EpgSyncService::cleanupQuietly()
{
    try {
        auto task = db_.incrementalVacuum();
        co_await std::move(task);
    } catch (...) {}
}

} // namespace torvel
