#pragma once
// Picture in picture over a platform's method channel ("torvel/pip"): the
// calls "isSupported", "enter" and "setAutoEnter", each given 3 s, and the
// platform's "pipChanged". Only a platform with a picture-in-picture window
// gets this form; every other one keeps the inert PictureInPictureService.

#include "frame/async/async_completer.h"
#include "frame/async/screen_scope.h"
#include "player/player_presence.h"

#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace torvel {

// The application's side of a method channel.
class PipMethodChannel {
public:
    virtual ~PipMethodChannel() = default;
    // Sends the call; `reply` gets the answer, or none for a failure or a
    // missing handler. It may never be called.
    virtual void invoke(const QString &method, const QVariant &arguments,
                        std::function<void(std::optional<QVariant>)> reply) = 0;
    // The handler of the platform's calls; an empty one removes it.
    virtual void setCallHandler(std::function<void(const QString &method, const QVariant &argument)> handler) = 0;
};

class ChannelPictureInPicture : public PictureInPictureService {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCallLimit{3000};

    explicit ChannelPictureInPicture(std::shared_ptr<PipMethodChannel> channel,
                                     std::chrono::milliseconds callLimit = kCallLimit, QObject *parent = nullptr);
    ~ChannelPictureInPicture() override;

    bool isActive() const override { return active_; }
    QCoro::Task<bool> isSupported() override;
    QCoro::Task<bool> enter(int aspectNum, int aspectDen) override;
    QCoro::Task<void> setAutoEnter(bool enabled, int aspectNum = 16, int aspectDen = 9) override;
    // Once: no call is sent and none is taken afterwards.
    void dispose();
    bool isDisposed() const { return scope_.disposed(); }

private:
    // The answer, or none (disposed, failed, or no answer within the limit).
    QCoro::Task<std::optional<QVariant>> call(QString method, QVariant arguments);
    void onPlatformCall(const QString &method, const QVariant &argument);

    std::shared_ptr<PipMethodChannel> channel_;
    std::chrono::milliseconds callLimit_;
    bool active_ = false;
    // Ended by dispose(): the platform's calls reach nothing afterwards.
    ScreenScope scope_;
};

// The ratio sent with "enter" and "setAutoEnter": 16:9 for an unknown or
// unreasonable size, within 2.39:1 either way, reduced and at most 1000.
std::pair<int, int> pictureInPictureAspect(std::optional<int> width, std::optional<int> height);

} // namespace torvel
