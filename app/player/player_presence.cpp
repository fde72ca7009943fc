/*
 * Keeps track of where the video can show and holds the desktop awake over D-Bus. Screens report
 * slots and full-screen hosts under an owner pointer that serves only as a key; listeners get one
 * bare change signal and read the new state back. Activation numbers decide which slot is newest,
 * registration order which host is. The wake lock keeps its state in a shared block, because a
 * call may still wait for its answer when the next one, or the lock's end, comes.
 */
#include "player/player_presence.h"

#include "frame/async/run_later.h"
#include "frame/async/signal_wait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <cmath>
#include <stdexcept>

namespace torvel {

void VideoSlotRegistry::reportSlot(const void *owner, SlotEntry entry)
{
    if (scope_.disposed())
        return;
    const auto it = slots_.find(owner);
    const bool wasActive = it != slots_.end() && it->second.active;
    // The caller's sequence is always overwritten, so it cannot make equal reports differ below.
    // If A turns active (1), then B (2), a moved A keeps 1 and B stays the newest; A must turn
    // inactive and active again to get 3.
    if (entry.active && !wasActive)
        entry.sequence = ++sequence_;
    else
        entry.sequence = it != slots_.end() ? it->second.sequence : 0;
    if (it != slots_.end() && it->second == entry)
        return;
    slots_[owner] = entry;
    emit changed();
}

void VideoSlotRegistry::setSlotActive(const void *owner, bool active)
{
    // Works on a copy of the stored entry, so the rectangles survive and reportSlot still sees the
    // old active flag to compare with.
    const SlotEntry *e = slotOf(owner);
    SlotEntry next = e ? *e : SlotEntry{};
    next.active = active;
    reportSlot(owner, next);
}

// The pointer leads into the map: it survives changes to other slots, but not removeSlot for this
// owner or dispose.
const VideoSlotRegistry::SlotEntry *VideoSlotRegistry::slotOf(const void *owner) const
{
    const auto it = slots_.find(owner);
    return it == slots_.end() ? nullptr : &it->second;
}

void VideoSlotRegistry::removeSlot(const void *owner)
{
    if (!scope_.disposed() && slots_.erase(owner) > 0)
        emit changed();
}

bool VideoSlotRegistry::hasActiveSlot() const { return newestActiveSlot() != nullptr; }

const void *VideoSlotRegistry::newestActiveSlot() const
{
    const void *best = nullptr;
    quint64 seq = 0;
    for (const auto &[owner, e] : slots_)
        if (e.active && (best == nullptr || e.sequence > seq)) {
            best = owner;
            seq = e.sequence;
        }
    return best;
}

void VideoSlotRegistry::addFullScreenHost(const void *owner, std::function<void()> leave)
{
    if (scope_.disposed())
        return;
    // An owner registering again replaces its action and moves to the end, which makes it the
    // newest host.
    std::erase_if(hosts_, [owner](const auto &h) { return h.first == owner; });
    hosts_.emplace_back(owner, std::move(leave));
    emit changed();
}

void VideoSlotRegistry::removeFullScreenHost(const void *owner)
{
    if (scope_.disposed())
        return;
    if (std::erase_if(hosts_, [owner](const auto &h) { return h.first == owner; }) > 0)
        emit changed();
}

void VideoSlotRegistry::leaveNewestFullScreenHost()
{
    if (scope_.disposed() || hosts_.empty())
        return;
    const auto leave = hosts_.back().second; // the action may unregister the host
    if (leave)
        leave();
}

void VideoSlotRegistry::afterNextFrame(std::function<void()> call)
{
    if (frames_)
        frames_(std::move(call));
    else
        runLater(std::move(call));
}

void VideoSlotRegistry::setFailureWording(FailureWording wording)
{
    wording_ = std::move(wording);
    if (!scope_.disposed())
        emit changed();
}

QString VideoSlotRegistry::failureWording(const std::optional<PlayerFailure> &failure,
                                          std::optional<int> maxConnections, const AppLocalizations &l10n) const
{
    return wording_ ? wording_(failure, maxConnections, l10n) : QString();
}

void VideoSlotRegistry::dispose()
{
    if (scope_.disposed())
        return;
    // Ended before the lists are cleared and the signal goes out, so a listener that reports a
    // slot in response is ignored.
    scope_.dispose();
    slots_.clear();
    hosts_.clear();
    emit changed();
}

SubtitleFit subtitleFitFor(AspectMode aspect)
{
    switch (aspect) {
    case AspectMode::original: return SubtitleFit::scaleDown;
    case AspectMode::fit: return SubtitleFit::contain;
    case AspectMode::fill: return SubtitleFit::cover;
    case AspectMode::stretch: return SubtitleFit::fill;
    }
    return SubtitleFit::contain;
}

void SubtitleStyleState::setValue(const SubtitleStyle &value)
{
    if (value == value_)
        return;
    value_ = value;
    emit changed();
}

void SubtitleStyleState::setControlsReach(qreal height)
{
    // NaN, infinite and negative heights count as 0. A stored NaN would never equal itself, so
    // each repeat would notify again.
    const qreal reach = std::isfinite(height) && height > 0 ? height : 0;
    if (reach == controlsReach_)
        return;
    controlsReach_ = reach;
    emit changed();
}

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// Sends the call and waits for its reply; a bus error throws.
QCoro::Task<QDBusMessage> screenSaverCall(const QString &method, const QVariantList &arguments)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw std::runtime_error("no session bus");
    // The service name is also the interface name, hence its double use.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    call.setArguments(arguments);
    QDBusPendingCallWatcher watcher(bus.asyncCall(call));
    if (!watcher.isFinished())
        co_await signalEmitted(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher.reply();
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw std::runtime_error(reply.errorMessage().toStdString());
    co_return reply;
}

} // namespace

QCoro::Task<void> DesktopScreenWakeLock::switchOn()
{
    auto state = state_; // outlives the lock while a call is under way
    state->wanted = true;
    // One inhibition at a time: a second answer would overwrite the first cookie, and that one
    // could no longer be released.
    if (state->cookie || state->asking)
        co_return;
    state->asking = true;
    QDBusMessage reply;
    const QVariantList arguments{QStringLiteral("Torvel Player"), QStringLiteral("Playing video")};
    try {
        reply = co_await screenSaverCall(QStringLiteral("Inhibit"), arguments);
    } catch (...) {
        // Cleared on failure too, or later calls would return above without asking again.
        state->asking = false;
        throw;
    }
    state->asking = false;
    if (reply.arguments().isEmpty())
        co_return;
    state->cookie = reply.arguments().first().toUInt();
    // On, then off before the answer: switchOff finds no cookie and sends nothing, so the release
    // happens here. With another on in between, wanted is true again and the cookie is kept.
    if (!state->wanted) // switched off while the answer was on its way
        co_await release(state);
}

QCoro::Task<void> DesktopScreenWakeLock::switchOff()
{
    auto state = state_;
    state->wanted = false;
    co_await release(state);
}

QCoro::Task<void> DesktopScreenWakeLock::release(std::shared_ptr<State> state)
{
    if (!state->cookie)
        co_return;
    const uint cookie = *state->cookie;
    // Forgotten before the wait, so a second switchOff meanwhile does not release the same cookie
    // twice, and a switchOn can ask for a new one.
    state->cookie.reset();
    const QVariantList arguments{cookie};
    co_await screenSaverCall(QStringLiteral("UnInhibit"), arguments);
}

} // namespace torvel

namespace torvel {

// The inert answers complete at once without suspending; enter reports false, as no window opens.
QCoro::Task<bool> PictureInPictureService::isSupported() { co_return false; }

QCoro::Task<bool> PictureInPictureService::enter(int, int) { co_return false; }

QCoro::Task<void> PictureInPictureService::setAutoEnter(bool, int, int) { co_return; }

} // namespace torvel
