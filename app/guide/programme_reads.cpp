#include "guide/programme_reads.h"

#include "data/catalog_database.h"
#include "frame/settings/setting_descriptors.h"
#include "frame/settings/settings_store.h"

#include <algorithm>
#include <atomic>
#include <functional>

namespace torvel {

ProgrammeTiming programmeTimingAt(const Programme &programme, UtcTime t)
{
    if (t < programme->startUtc)
        return ProgrammeTiming::future;
    return t < programme->stopUtc ? ProgrammeTiming::onAir : ProgrammeTiming::past;
}

QString programmeTimingText(ProgrammeTiming timing) { return QStringLiteral("ProgrammeTiming.") + enumText(timing); }

NowNext pickNowNext(QList<Programme> programmes, UtcTime t)
{
    std::stable_sort(programmes.begin(), programmes.end(),
                     [](const Programme &a, const Programme &b) { return a->startUtc < b->startUtc; });
    NowNext out;
    for (const Programme &p : programmes) {
        if (programmeTimingAt(p, t) == ProgrammeTiming::onAir)
            out.now = p;
    }
    for (const Programme &p : programmes) {
        if (out.now ? !(p->startUtc < (*out.now)->stopUtc) : t < p->startUtc) {
            out.next = p;
            break;
        }
    }
    return out;
}

namespace {

// The now/next of the keys again after every run of a watch over `tables`,
// each time at the clock's time and with the shift rule of that moment.
QCoro::AsyncGenerator<QHash<QString, NowNext>> followNowNext(CatalogDatabase &db, TableSet tables, qint64 playlistId,
                                                             QStringList channelKeys, TimeSource now,
                                                             std::function<bool()> ignoreChannelShift)
{
    EpgDao dao(db);
    // Every run of the watch counts as a change: a new link or source leaves
    // the generation as it was but changes what is on.
    auto runs = std::make_shared<std::atomic<qint64>>(0);
    auto query = [playlistId, runs](SqlConnection &c) {
        c.scalar(QStringLiteral("SELECT cur_gen FROM playlist_sections WHERE playlist_id = ? AND section = ?"),
                 {playlistId, QStringLiteral("live")});
        return ++*runs;
    };
    auto changes = db.watch<qint64>(tables, query);
    std::optional<QHash<QString, NowNext>> last;
    auto it = co_await changes.begin();
    while (it != changes.end()) {
        auto task = dao.currentProgrammes(playlistId, channelKeys, now(), ignoreChannelShift());
        QHash<QString, NowNext> value = co_await std::move(task);
        if (!last || *last != value) {
            last = value;
            co_yield std::move(value);
        }
        co_await ++it;
    }
}

constexpr TableSet kLinkTables{TableId::playlistSections, TableId::epgSources, TableId::epgMap};

} // namespace

QCoro::AsyncGenerator<QHash<QString, NowNext>> nowNextForChannels(CatalogDatabase &db, qint64 playlistId,
                                                                  QStringList channelKeys, TimeSource now,
                                                                  bool ignoreChannelShift)
{
    return followNowNext(db, kLinkTables, playlistId, std::move(channelKeys), std::move(now),
                         [ignoreChannelShift] { return ignoreChannelShift; });
}

NowNextOverlayLoader::NowNextOverlayLoader(CatalogDatabase &db, SettingsStore &settings, TimeSource now)
    : db_(db), settings_(&settings), now_(std::move(now))
{}

QCoro::AsyncGenerator<QHash<QString, NowNext>> NowNextOverlayLoader::watch(qint64 playlistId, QStringList channelKeys)
{
    // The settings table is announced with every stored setting, so a changed
    // shift rule runs the reads again; each run reads the rule as it is then.
    TableSet tables = kLinkTables;
    tables.insert(TableId::settings);
    QPointer<SettingsStore> settings = settings_;
    return followNowNext(db_, tables, playlistId, std::move(channelKeys), now_,
                         [settings] { return settings && settings->read(settings::epgOverrideAll); });
}

QCoro::Task<QHash<QString, QString>> loadEpgChannelIcons(CatalogDatabase &db, qint64 playlistId,
                                                         QStringList channelKeys)
{
    EpgDao dao(db);
    co_return co_await dao.channelIcons(playlistId, std::move(channelKeys));
}

} // namespace torvel
