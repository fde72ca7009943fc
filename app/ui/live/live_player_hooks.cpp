/*
 * Connects the live controller to the views that the player screen hosts over playback. Each
 * builder keeps a reference to the controller and, when called, returns a QML file with a fresh
 * model for it, or an empty view if the reference is null. The models keep almost no data: getters
 * read the controller at the moment of asking, and its signals are passed on as `changed` so that
 * the views ask again. User actions go the other way, as controller coroutines started through
 * runHookStep, which logs their failures because no caller waits for them.
 */
#include "ui/live/live_player_hooks.h"

#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "ui/focus/watch_list_model.h"
#include "ui/live/live_channel_model.h"
#include "ui/live/live_texts.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <exception>

namespace torvel {

QString liveToastText(const AppLocalizations &l10n, const LiveToast &toast)
{
    switch (toast.kind) {
    case LiveToastKind::drm: return liveText(l10n, LiveText::drmTitle);
    case LiveToastKind::favoriteAdded: return liveText(l10n, LiveText::favoriteAdded);
    case LiveToastKind::favoriteRemoved: return liveText(l10n, LiveText::favoriteRemoved);
    case LiveToastKind::noChannel:
        // A toast without a number reads as 0 rather than failing.
        return catalogueText(l10n, LiveText::noChannel, formatThousands(toast.number.value_or(0)));
    }
    return {};
}

// While there is room for another digit, a trailing mark shows that more can be typed: 1 and 2
// give "1 2 _". At maxDigits the mark is dropped.
QString numberEntryText(const QList<int> &digits)
{
    QStringList parts;
    for (int d : digits)
        parts.append(QString::number(d));
    QString text = parts.join(QLatin1Char(' '));
    if (digits.size() < ChannelNumberEntry::maxDigits)
        text += QStringLiteral(" _");
    return text;
}

// Works in whole seconds and clamps to 0..1: 450 seconds into an 1800-second programme gives 0.25,
// a time before the start gives 0 and one after the stop gives 1. A length of zero or less returns
// 0 before the division.
double programmeProgress(const Programme &programme, UtcTime now)
{
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    const qint64 length = duration_cast<seconds>(programme->stopUtc - programme->startUtc).count();
    if (length <= 0)
        return 0;
    const qint64 run = duration_cast<seconds>(now - programme->startUtc).count();
    return double(std::clamp<qint64>(run, 0, length)) / double(length);
}

namespace {

// Runs a step of a hooked view that nobody waits for; a failure is logged.
QCoro::Task<void> runHookStep(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        logLine(QStringLiteral("Live TV in the player: ") + what + QStringLiteral(" failed: ") +
                QString::fromUtf8(e.what()));
    } catch (...) {
        logLine(QStringLiteral("Live TV in the player: ") + what + QStringLiteral(" failed"));
    }
}

// Copies of the channel and the handle are held across the wait, so the list or the model may
// change meanwhile. An exception from playInPlayer leaves through co_await and skips closePanel,
// then ends up in the log of runHookStep.
QCoro::Task<void> playThenClose(LiveControllerRef controller, Channel channel, PlayerScreenHandle handle)
{
    if (!controller)
        co_return;
    // A failure leaves the panel open.
    auto played = controller->playInPlayer(std::move(channel));
    co_await played;
    if (handle.closePanel)
        handle.closePanel();
}

void restart(const PlayerScreenHandle &handle)
{
    if (handle.restartHideTimer)
        handle.restartHideTimer();
}

// Converts from the UTC instant, so the zone's offset at that very time applies, including across
// a daylight-saving change. Milliseconds are rounded down, not towards zero.
QDateTime wallClock(UtcTime t, const QTimeZone &zone)
{
    return QDateTime::fromMSecsSinceEpoch(floorMillisSinceEpoch(t), Qt::UTC).toTimeZone(zone);
}

} // namespace

// ---- the channels panel ------------------------------------------------------------

PlayerChannelsPanelModel::PlayerChannelsPanelModel(LiveTvController *controller, PlayerScreenHandle handle)
    : controller_(controller), handle_(std::move(handle)), playlistId_(controller ? int(controller->playlistId()) : 0)
{
    if (controller)
        connect(controller, &LiveTvController::changed, this, &PlayerChannelsPanelModel::changed);
}

WatchListModelBase *PlayerChannelsPanelModel::channels() const
{
    return controller_ ? controller_->channelModelBase() : nullptr;
}

int PlayerChannelsPanelModel::count() const { return controller_ ? int(controller_->channels().size()) : 0; }

// Row 0 is the fallback both when nothing is playing and when the playing channel is not in the
// current list, where indexOfKey's -1 is raised to 0.
int PlayerChannelsPanelModel::initialIndex() const
{
    if (!controller_)
        return 0;
    const std::optional<QString> key = controller_->playingItemKey();
    if (!key)
        return 0;
    return std::max(0, indexOfKey(controller_->channels(), *key));
}

QString PlayerChannelsPanelModel::title(L10nTexts *texts)
{
    return texts ? liveText(texts->localizations(), LiveText::channelsPanelTitle) : QString();
}

QString PlayerChannelsPanelModel::countText(L10nTexts *texts) const
{
    return texts ? texts->localizations().channelCountText(count()) : QString();
}

void PlayerChannelsPanelModel::activate(int row)
{
    // The row comes from the view, so it is checked against the list as it is now, which may be
    // shorter than when the row was drawn.
    if (!controller_ || row < 0 || row >= int(controller_->channels().size()))
        return;
    restart(handle_);
    // The list row is converted to a whole Channel here, before the first suspension, so a later
    // rebuild of the list cannot change what is played.
    runHookStep(playThenClose(controller_, controller_->channels()[row], handle_), QStringLiteral("playInPlayer"));
}

// Unlike activate, this leaves the panel open; only the hide timer is restarted.
void PlayerChannelsPanelModel::toggleFavorite(int row)
{
    if (!controller_ || row < 0 || row >= int(controller_->channels().size()))
        return;
    restart(handle_);
    runHookStep(controller_->toggleFavorite(controller_->channels()[row]), QStringLiteral("toggleFavorite"));
}

// ---- the now/next line ---------------------------------------------------------------

PlayerNowNextModel::PlayerNowNextModel(LiveTvController *controller, QTimeZone zone)
    : controller_(controller), zone_(std::move(zone))
{
    if (!controller)
        return;
    // The signals cover changes of data. The minute timer below covers what changes with time
    // alone, such as the progress, and without a timer factory the line refreshes on signals only.
    connect(controller, &LiveTvController::changed, this, &PlayerNowNextModel::changed);
    connect(controller, &LiveTvController::windowDataChanged, this, &PlayerNowNextModel::changed);
    if (const auto loader = controller->nowNextLoader())
        connect(loader.get(), &NowNextLoader::valueChanged, this, &PlayerNowNextModel::changed);
    if (const KeyTimerFactory timers = controller->timers()) {
        minute_ = timers();
        armMinute();
    }
}

// The timer's callback captures `this`, so it must be stopped before the model goes.
PlayerNowNextModel::~PlayerNowNextModel()
{
    if (minute_)
        minute_->stop();
}

void PlayerNowNextModel::armMinute()
{
    if (!controller_ || !minute_)
        return;
    // At every whole minute of the corrected clock.
    const qint64 ms = floorMillisSinceEpoch(controller_->now());
    // The time left to the next whole minute, from 1 to 60,000 ms: 125,000 gives 55,000, and an
    // exact minute gives a full 60,000, never 0. The second remainder keeps times before the epoch
    // in range, so -1,000 gives 1,000.
    const qint64 left = 60'000 - ((ms % 60'000) + 60'000) % 60'000;
    // Each run arms the next one from a fresh reading of the clock, so late callbacks do not add
    // up to a drift.
    minute_->start(int(left), [this] {
        emit changed();
        armMinute();
    });
}

// Prefers the loader's value, but only if it belongs to this playlist and to the playing channel,
// as the loader may hold another channel's. Otherwise the controller's map by key answers.
NowNext PlayerNowNextModel::shown() const
{
    if (!controller_)
        return {};
    const std::optional<QString> key = controller_->playingItemKey();
    if (!key)
        return {};
    if (const auto loader = controller_->nowNextLoader()) {
        const FocusedEpg &value = loader->value();
        if (value.playlistId == controller_->playlistId() && value.channelKey == key && value.nowNext)
            return *value.nowNext;
    }
    return controller_->nowNextByKey().value(*key);
}

std::optional<qint64> PlayerNowNextModel::number() const
{
    if (!controller_)
        return std::nullopt;
    const std::optional<QString> key = controller_->playingItemKey();
    return key ? controller_->channelNumberFor(*key) : std::nullopt;
}

QString PlayerNowNextModel::numberText() const
{
    const std::optional<qint64> n = number();
    // The isolate keeps the number from being reordered inside right-to-left text.
    return n ? isolateLtr(QString::number(*n)) : QString();
}

QString PlayerNowNextModel::nowTitle() const
{
    const NowNext n = shown();
    return n.now ? isolateFirstStrong((*n.now)->title) : QString();
}

// The next programme is given only beside a current one, so a gap in the guide leaves both titles
// empty; nextStart follows the same rule.
QString PlayerNowNextModel::nextTitle() const
{
    const NowNext n = shown();
    return n.now && n.next ? isolateFirstStrong((*n.next)->title) : QString();
}

double PlayerNowNextModel::progress() const
{
    const NowNext n = shown();
    return n.now && controller_ ? programmeProgress(*n.now, controller_->now()) : 0;
}

// The 12 or 24 hour choice comes from the controller and the language from `texts`; without a
// programme, texts or a controller the text is empty.
QString PlayerNowNextModel::startOf(const std::optional<Programme> &programme, L10nTexts *texts) const
{
    if (!programme || !texts || !controller_)
        return {};
    return formatTimeOfDay(wallClock((*programme)->startUtc, zone_), controller_->clock24h(), texts->localeName());
}

QString PlayerNowNextModel::nowStart(L10nTexts *texts) const { return startOf(shown().now, texts); }

QString PlayerNowNextModel::nextStart(L10nTexts *texts) const
{
    const NowNext n = shown();
    return n.now ? startOf(n.next, texts) : QString();
}

// ---- the action buttons ------------------------------------------------------------------

PlayerLiveActionsModel::PlayerLiveActionsModel(LiveTvController *controller, PlayerScreenHandle handle)
    : controller_(controller), handle_(std::move(handle))
{
    if (!controller)
        return;
    connect(controller, &LiveTvController::changed, this, &PlayerLiveActionsModel::changed);
    connect(controller, &LiveTvController::marksChanged, this, &PlayerLiveActionsModel::changed);
}

// Looked up afresh on each call, so the buttons follow a channel change without keeping a copy
// that could go stale.
std::optional<Channel> PlayerLiveActionsModel::channel() const
{
    if (!controller_)
        return std::nullopt;
    const std::optional<QString> key = controller_->playingItemKey();
    return key ? controller_->findChannel(*key) : std::nullopt;
}

bool PlayerLiveActionsModel::favorite() const
{
    const std::optional<Channel> c = channel();
    // A channel is found only through a controller, so testing `c` also covers controller_.
    return c && controller_->favoriteKeys().contains((*c)->key.text());
}

bool PlayerLiveActionsModel::canSwap() const { return controller_ && controller_->previousChannelKey().has_value(); }

void PlayerLiveActionsModel::toggleFavorite()
{
    const std::optional<Channel> c = channel();
    if (!c)
        return;
    restart(handle_);
    runHookStep(controller_->toggleFavorite(*c), QStringLiteral("toggleFavorite"));
}

void PlayerLiveActionsModel::lastChannel()
{
    // The same test that enables the button is repeated here, since the previous channel may be
    // gone by the time of the press.
    if (!canSwap())
        return;
    restart(handle_);
    runHookStep(controller_->playLastChannel(), QStringLiteral("playLastChannel"));
}

// Needs only the playing key, not a channel record, so it does not depend on findChannel
// succeeding.
void PlayerLiveActionsModel::openGuide()
{
    if (!controller_)
        return;
    const std::optional<QString> key = controller_->playingItemKey();
    if (!key)
        return;
    runHookStep(controller_->openChannelGuideFromPlayer(parseItemKey(*key)),
                QStringLiteral("openChannelGuideFromPlayer"));
}

// ---- the layer over the page ---------------------------------------------------------------

LivePlayerOverlayModel::LivePlayerOverlayModel(LiveTvController *controller) : controller_(controller)
{
    if (!controller)
        return;
    connect(controller, &LiveTvController::toastsChanged, this, &LivePlayerOverlayModel::changed);
    // A controller given here must have its number entry already; typing() and typedText() rely on
    // it too.
    connect(controller->numberEntry(), &ChannelNumberEntry::typedChanged, this, &LivePlayerOverlayModel::changed);
}

// Only the last toast of the list is shown, so this and toastText must pick the same one; 0 means
// that there is none.
int LivePlayerOverlayModel::toastId() const
{
    return controller_ && !controller_->toasts().isEmpty() ? controller_->toasts().back().id : 0;
}

QString LivePlayerOverlayModel::toastText(L10nTexts *texts) const
{
    if (!texts || !controller_ || controller_->toasts().isEmpty())
        return {};
    return liveToastText(texts->localizations(), controller_->toasts().back());
}

bool LivePlayerOverlayModel::typing() const { return controller_ && !controller_->numberEntry()->typed().isEmpty(); }

QString LivePlayerOverlayModel::typedText() const
{
    return typing() ? isolateLtr(numberEntryText(controller_->numberEntry()->typed())) : QString();
}

// ---- builders ------------------------------------------------------------------------------

namespace {

QUrl hookView(QStringView file) { return QUrl(QStringLiteral("qrc:/Torvel/ui/live/") + file.toString()); }

} // namespace

// The lambda can outlive this call, so it holds a LiveControllerRef and tests it on every run. The
// handle goes unused because this view has no actions.
HookViewBuilder liveNowNextBuilder(LiveTvController *controller)
{
    return [c = LiveControllerRef(controller)](const PlayerScreenHandle &) -> HookView {
        if (!c)
            return {};
        return {hookView(u"PlayerNowNextOverlay.qml"), std::make_unique<PlayerNowNextModel>(c.get())};
    };
}

HookViewBuilder liveActionsBuilder(LiveTvController *controller)
{
    return [c = LiveControllerRef(controller)](const PlayerScreenHandle &handle) -> HookView {
        if (!c)
            return {};
        // The model gets its own copy of the handle, since the reference is only good for the
        // duration of the call.
        return {hookView(u"PlayerLiveActions.qml"), std::make_unique<PlayerLiveActionsModel>(c.get(), handle)};
    };
}

HookViewBuilder liveChannelsPanelBuilder(LiveTvController *controller)
{
    return [c = LiveControllerRef(controller)](const PlayerScreenHandle &handle) -> HookView {
        if (!c)
            return {};
        return {hookView(u"PlayerChannelsPanel.qml"), std::make_unique<PlayerChannelsPanelModel>(c.get(), handle)};
    };
}

HookViewBuilder liveOverlayBuilder(LiveTvController *controller)
{
    return [c = LiveControllerRef(controller)](const PlayerScreenHandle &) -> HookView {
        if (!c)
            return {};
        return {hookView(u"LivePlayerOverlay.qml"), std::make_unique<LivePlayerOverlayModel>(c.get())};
    };
}

} // namespace torvel
