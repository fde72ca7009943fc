/*
 * Carries picture-in-picture requests over a method channel and turns the platform's reports into
 * activeChanged. The three requests go through call(), which adds the time limit and reduces
 * failure, silence and disposal to an empty answer. onPlatformCall() keeps the active state, and
 * dispose() ends both directions for good.
 */
#include "player/picture_in_picture.h"

#include <QVariantMap>

#include <cmath>
#include <numeric>

namespace torvel {

ChannelPictureInPicture::ChannelPictureInPicture(std::shared_ptr<PipMethodChannel> channel,
                                                 std::chrono::milliseconds callLimit, QObject *parent)
    : PictureInPictureService(parent), channel_(std::move(channel)), callLimit_(callLimit)
{
    // The channel is shared and may outlive this object, so the handler checks the scope's token
    // before it touches any member.
    channel_->setCallHandler([this, alive = scope_.token()](const QString &method, const QVariant &argument) {
        if (alive.alive())
            onPlatformCall(method, argument);
    });
}

ChannelPictureInPicture::~ChannelPictureInPicture() { dispose(); }

void ChannelPictureInPicture::dispose()
{
    if (scope_.disposed())
        return;
    // The scope ends before the signal below, so a slot that calls back in already finds the
    // object disposed.
    scope_.dispose();
    channel_->setCallHandler({});
    if (active_) {
        // Cleared before the signal, so that a slot reading isActive() gets the new state.
        active_ = false;
        emit activeChanged(false);
    }
}

void ChannelPictureInPicture::onPlatformCall(const QString &method, const QVariant &argument)
{
    if (scope_.disposed() || method != u"pipChanged")
        return;
    // Anything but a real bool, such as 1 or "true", counts as inactive.
    const bool active = argument.typeId() == QMetaType::Bool && argument.toBool();
    if (active == active_)
        return;
    active_ = active;
    emit activeChanged(active_);
}

// The parameters are taken by value because the coroutine must own them while it is suspended.
QCoro::Task<std::optional<QVariant>> ChannelPictureInPicture::call(QString method, QVariant arguments)
{
    if (scope_.disposed())
        co_return std::nullopt;
    auto done = makeCompleter();
    // The reply captures only the completer, so it may arrive after this object is gone. A real
    // answer is wrapped in a list of one, which keeps an empty answer distinct from a failure.
    channel_->invoke(method, arguments, [done](std::optional<QVariant> answer) {
        // A failure completes with nothing; a late answer finds it done.
        done->complete(answer ? QVariant::fromValue(QVariantList{*answer}) : QVariant());
    });
    // Nothing after this wait touches a member, so the object may be destroyed meanwhile.
    const std::optional<QVariant> answer = co_await awaitCompleter(done, callLimit_);
    if (!answer || !answer->isValid())
        co_return std::nullopt;
    co_return answer->toList().value(0);
}

namespace {

// Built outside the coroutines: g++ 12 mishandles string literals in their argument lists.
QVariantMap ratioArguments(int aspectNum, int aspectDen)
{
    return {{QStringLiteral("aspectNum"), aspectNum}, {QStringLiteral("aspectDen"), aspectDen}};
}

bool isExactlyTrue(const std::optional<QVariant> &answer)
{
    return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

} // namespace

QCoro::Task<bool> ChannelPictureInPicture::isSupported()
{
    QString method = QStringLiteral("isSupported");
    const auto answer = co_await call(std::move(method), QVariant());
    co_return isExactlyTrue(answer);
}

QCoro::Task<bool> ChannelPictureInPicture::enter(int aspectNum, int aspectDen)
{
    QString method = QStringLiteral("enter");
    QVariant arguments = ratioArguments(aspectNum, aspectDen);
    const auto answer = co_await call(std::move(method), std::move(arguments));
    co_return isExactlyTrue(answer);
}

QCoro::Task<void> ChannelPictureInPicture::setAutoEnter(bool enabled, int aspectNum, int aspectDen)
{
    QString method = QStringLiteral("setAutoEnter");
    QVariantMap map = ratioArguments(aspectNum, aspectDen);
    map.insert(QStringLiteral("enabled"), enabled);
    // The answer is dropped: completion does not tell whether the platform accepted the setting.
    co_await call(std::move(method), QVariant(map));
}

std::pair<int, int> pictureInPictureAspect(std::optional<int> width, std::optional<int> height)
{
    constexpr std::pair<int, int> kDefault{16, 9};
    constexpr double kWidest = 2.39;
    auto usable = [](std::optional<int> v) { return v && *v >= 1 && *v <= 100000; };
    if (!usable(width) || !usable(height))
        return kDefault;
    // Gives the nearest limit for a ratio beyond 2.39 either way, and nothing for one within it.
    auto bounded = [&](qint64 w, qint64 h) -> std::optional<std::pair<int, int>> {
        const double ratio = double(w) / double(h);
        if (ratio > kWidest)
            return std::pair{239, 100};
        if (ratio < 1.0 / kWidest)
            return std::pair{100, 239};
        return std::nullopt;
    };
    qint64 w = *width, h = *height;
    if (auto b = bounded(w, h))
        return *b;
    // 1920x1080 has the divisor 120 and becomes 16:9.
    const qint64 g = std::gcd(w, h);
    w /= g;
    h /= g;
    if (w > 1000 || h > 1000) {
        // Scales the longer side to 1000: 1921x1080 can't be reduced and becomes 1000:562.
        const double scale = 1000.0 / double(std::max(w, h));
        w = std::max<qint64>(1, qint64(std::round(double(w) * scale)));
        h = std::max<qint64>(1, qint64(std::round(double(h) * scale)));
    }
    // Rounding can push a ratio over the limit again: 23899x10000 is 2.3899, but its scaled form
    // 1000:418 is about 2.392, so 239:100 is returned.
    if (auto b = bounded(w, h))
        return *b;
    return {int(w), int(h)};
}

} // namespace torvel
