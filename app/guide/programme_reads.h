#pragma once
// Programme reads for the live screens: the now/next pick from a list of
// programmes, the stream that keeps the now/next of a channel list current,
// and the channel icons taken from the linked guide channels.

#include "data/epg_dao.h"
#include "frame/clock.h"

#include <QCoroAsyncGenerator>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

namespace torvel {

class CatalogDatabase;
class SettingsStore;

// Where a programme stands at an instant: before its start it is `future`,
// before its stop `onAir`, else `past`.
enum class ProgrammeTiming { past, onAir, future };
TORVEL_ENUM_TABLE(ProgrammeTiming, {past, u"past"}, {onAir, u"onAir"}, {future, u"future"});
ProgrammeTiming programmeTimingAt(const Programme &programme, UtcTime t);
// "ProgrammeTiming.onAir".
QString programmeTimingText(ProgrammeTiming timing);

// now: the latest-starting programme on air at `t`; next: the first one
// starting at or after now's stop, or, with nothing on air, after `t`. The
// same rule as EpgDao::nowNextAt, over programmes in any order.
NowNext pickNowNext(QList<Programme> programmes, UtcTime t);

// The now/next of every linked key (EpgDao::currentProgrammes at the clock's
// time of each run), again whenever the live section's generation, a guide
// source or a link changes; an unchanged map is not delivered again.
QCoro::AsyncGenerator<QHash<QString, NowNext>> nowNextForChannels(CatalogDatabase &db, qint64 playlistId,
                                                                  QStringList channelKeys, TimeSource now,
                                                                  bool ignoreChannelShift);

// The now/next stream of a visible channel list, following the setting
// "epgOverrideAll" (when on, only the sources' shifts apply): a changed
// setting reads again with the new rule.
class NowNextOverlayLoader {
public:
    NowNextOverlayLoader(CatalogDatabase &db, SettingsStore &settings, TimeSource now);
    QCoro::AsyncGenerator<QHash<QString, NowNext>> watch(qint64 playlistId, QStringList channelKeys);

private:
    CatalogDatabase &db_;
    QPointer<SettingsStore> settings_;
    TimeSource now_;
};

// The icon address of each key's preferred guide channel (EpgDao::channelIcons).
QCoro::Task<QHash<QString, QString>> loadEpgChannelIcons(CatalogDatabase &db, qint64 playlistId,
                                                         QStringList channelKeys);

} // namespace torvel
