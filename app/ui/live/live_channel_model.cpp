/*
 * Keeps a list model in step with the live controller's channels. A coroutine stream copies the
 * controller's list each time its version number changes and otherwise sleeps until a controller
 * signal completes the completer in the shared Feed. Changes to now/next data, guide icons,
 * favourites and locks skip the stream: the model only reports the touched rows and roles as
 * changed, and views read the new values straight from the controller. The controller is held by
 * QPointer throughout, so it may go away before the model.
 */
#include "ui/live/live_channel_model.h"

#include "frame/async/async_completer.h"
#include "frame/l10n/l10n.h"
#include "ui/live/live_tv_screen.h"

#include <algorithm>

namespace torvel {

// Shared by the stream and the signal handlers. It starts with a completer so that a signal
// arriving before the stream's first wait has something to complete.
struct LiveChannelModel::Feed {
    CompleterPtr wake = makeCompleter();
};

namespace {

using ChannelFeed = LiveChannelModel::Feed;

// The controller's visible list, from its first build on, again after
// each replacement; a list replaced while the model compares is not lost
// (the version tells).
QCoro::AsyncGenerator<std::vector<LiveChannel>> channelStream(QPointer<LiveTvController> controller,
                                                              std::shared_ptr<ChannelFeed> feed)
{
    // Version 0 counts as already seen, so nothing is sent while the controller still reports 0.
    quint64 seen = 0;
    while (controller && !controller->isDisposed()) {
        if (controller->channelsVersion() != seen) {
            seen = controller->channelsVersion();
            const LiveChannels &list = controller->channels();
            // A copy, because the controller may replace its list while the stream is suspended
            // here. On resuming, the loop compares versions again before it considers sleeping.
            co_yield std::vector<LiveChannel>(list.begin(), list.end());
            continue;
        }
        // Each wait needs a new completer, as the last one has already been completed. Nothing
        // suspends between the version check and this line, so a change signalled later on this
        // thread finds the new completer and wakes the stream.
        feed->wake = makeCompleter();
        const CompleterPtr wake = feed->wake;
        const auto woke = co_await awaitCompleter(wake);
        (void)woke;
    }
}

// Without a programme the value is an empty variant, which a view can tell from a real time of 0.
QVariant programmeTimeMillis(const std::optional<Programme> &p, bool stop)
{
    if (!p)
        return {};
    const UtcTime t = stop ? (*p)->stopUtc : (*p)->startUtc;
    return QVariant::fromValue<qint64>(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

QVariant titleOf(const std::optional<Programme> &p) { return p ? QVariant((*p)->title) : QVariant(); }

// Answers in three steps: what the channel itself knows, then the marks and icon held by the
// controller, then now/next. The order lets a row keep its name, number and logo after the
// controller is gone, when the later roles become empty.
QVariant roleData(const LiveTvController *c, const LiveChannel &ch, int role)
{
    using R = LiveChannelModel::Role;
    switch (role) {
    case R::KeyRole: return ch.keyText();
    case R::NameRole: return ch.name();
    case R::NumberRole: {
        const std::optional<qint64> number = ch.number();
        return number ? QVariant::fromValue<qint64>(*number) : QVariant();
    }
    case R::LogoRole: {
        const std::optional<QString> logo = ch.logo();
        return logo ? QVariant(*logo) : QVariant();
    }
    case R::RadioRole: return ch.isRadio();
    case R::DrmRole: return ch.drm();
    case R::NumberTextRole: {
        const std::optional<qint64> number = ch.number();
        return number && *number > 0 ? isolateLtr(formatThousands(*number)) : QString();
    }
    case R::PlaylistIdRole: return QVariant::fromValue<int>(int(ch.playlistId()));
    case R::CatchupDaysRole: return QVariant::fromValue<int>(int(catchupBadgeDays(ch.channel())));
    default: break;
    }
    if (!c)
        return {};
    switch (role) {
    case R::FavoriteRole: return c->favoriteKeys().contains(ch.keyText());
    case R::LockedRole: return isInLockedCategory(ch.channel(), c->lockedCategoryExtIds());
    case R::GuideIconRole: {
        const auto it = c->guideIcons().constFind(ch.keyText());
        return it == c->guideIcons().constEnd() ? QVariant() : QVariant(*it);
    }
    default: break;
    }
    const auto &map = c->nowNextByKey();
    const auto it = map.constFind(ch.keyText());
    // A channel with no entry is treated as having neither programme, so its six now/next roles
    // come out empty.
    const NowNext nn = it == map.constEnd() ? NowNext{} : *it;
    switch (role) {
    case R::NowTitleRole: return titleOf(nn.now);
    case R::NowStartRole: return programmeTimeMillis(nn.now, false);
    case R::NowStopRole: return programmeTimeMillis(nn.now, true);
    case R::NextTitleRole: return titleOf(nn.next);
    case R::NextStartRole: return programmeTimeMillis(nn.next, false);
    case R::NextStopRole: return programmeTimeMillis(nn.next, true);
    default: return {};
    }
}

// Both closures capture the QPointer and not the raw pointer, so they see null once the controller
// is deleted. The key text is what identifies a row when two lists are compared, so it should be
// unique within a list.
WatchListModel<LiveChannel>::Config configFor(LiveTvController *controller, std::shared_ptr<ChannelFeed> feed)
{
    using R = LiveChannelModel::Role;
    const QPointer<LiveTvController> c(controller);
    return {
        .source = [c, feed](int) { return channelStream(c, feed); },
        .key = [](const LiveChannel &ch) { return ch.keyText(); },
        .roles = {{R::KeyRole, "key"},
                  {R::NameRole, "name"},
                  {R::NumberRole, "number"},
                  {R::LogoRole, "logo"},
                  {R::RadioRole, "isRadio"},
                  {R::DrmRole, "drm"},
                  {R::FavoriteRole, "favorite"},
                  {R::LockedRole, "locked"},
                  {R::NowTitleRole, "nowTitle"},
                  {R::NowStartRole, "nowStartMs"},
                  {R::NowStopRole, "nowStopMs"},
                  {R::NextTitleRole, "nextTitle"},
                  {R::NextStartRole, "nextStartMs"},
                  {R::NextStopRole, "nextStopMs"},
                  {R::GuideIconRole, "guideIcon"},
                  {R::NumberTextRole, "numberText"},
                  {R::PlaylistIdRole, "playlistId"},
                  {R::CatchupDaysRole, "catchupDays"}},
        .data = [c](const LiveChannel &ch, int role) { return roleData(c.data(), ch, role); },
    };
}

} // namespace

// The Feed is made here, ahead of the base class, because the base's configuration needs it; a
// member would be initialised too late.
LiveChannelModel::LiveChannelModel(LiveTvController *controller, QObject *parent)
    : LiveChannelModel(controller, std::make_shared<Feed>(), parent)
{}

LiveChannelModel::LiveChannelModel(LiveTvController *controller, std::shared_ptr<Feed> feed, QObject *parent)
    : WatchListModel<LiveChannel>(configFor(controller, feed), parent), controller_(controller)
{
    // Looks up the current completer at each signal, since the stream keeps replacing it. The
    // closed signal is wired too, so a sleeping stream wakes, sees the disposed controller and
    // ends.
    const auto wake = [feed] { feed->wake->complete(); };
    connect(controller, &LiveTvController::channelsChanged, this, wake);
    connect(controller, &LiveTvController::closed, this, wake);
    connect(controller, &LiveTvController::windowDataChanged, this, &LiveChannelModel::windowDataChanged);
    connect(controller, &LiveTvController::marksChanged, this, &LiveChannelModel::marksChanged);
}

// A new role read from the now/next map or the guide icons belongs in this list as well, or views
// are not told when it changes.
const QList<int> &LiveChannelModel::windowRoles()
{
    static const QList<int> roles = {NowTitleRole,  NowStartRole, NowStopRole,  NextTitleRole,
                                     NextStartRole, NextStopRole, GuideIconRole};
    return roles;
}

void LiveChannelModel::windowDataChanged()
{
    if (!controller_ || !controller_->windowKeys())
        return;
    const int first = controller_->windowStart();
    // The model can hold fewer rows than the controller's window covers, so the range is cut to
    // the rows present. A window of 20 keys from row 40 in a model of 50 rows reports 40 to 49;
    // one starting at row 60 reports nothing.
    const int last = std::min(first + int(controller_->windowKeys()->size()), count()) - 1;
    if (first <= last)
        emit dataChanged(index(first), index(last), windowRoles());
}

// A mark can change on any row, so the whole list is reported, but for two roles only. An empty
// model is skipped because it has no valid first or last index.
void LiveChannelModel::marksChanged()
{
    if (count() > 0)
        emit dataChanged(index(0), index(count() - 1), {FavoriteRole, LockedRole});
}

} // namespace torvel
