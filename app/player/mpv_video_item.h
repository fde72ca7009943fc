#pragma once
// The player's picture in Qt Quick: libmpv renders through its OpenGL render
// API into the item's framebuffer on the scene graph's render thread.

#include "player/mpv_player.h"

#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>
#include <optional>

namespace torvel {

// The video output of one player: what the item needs to render it, the
// report of its first rendered frame and the count of all of them, and the
// text subtitle of the moment, which the video view draws itself (libmpv
// draws only picture subtitles).
class MpvVideoOutput : public QObject {
    Q_OBJECT
public:
    MpvVideoOutput(std::shared_ptr<MpvCore> core, std::optional<QSize> fixedSize, bool hardware,
                   QObject *parent = nullptr);
    std::shared_ptr<MpvCore> core() const { return core_; }
    std::optional<QSize> fixedSize() const { return fixedSize_; }
    bool hardware() const { return hardware_; }
    bool firstFrameRendered() const { return firstFrame_; }
    // New pictures drawn so far (a still picture after a seek counts too).
    int framesRendered() const { return framesRendered_; }
    bool rendererReady() const { return ready_; }
    // How many render contexts were made for this output so far.
    int renderContexts() const { return renderContexts_; }
    const QString &subtitleText() const { return subtitleText_; }
    void setSubtitleText(const QString &text);

    // Called from the render thread through queued calls.
    Q_INVOKABLE void reportRendererReady();
    Q_INVOKABLE void reportFrameRendered();
    Q_INVOKABLE void countFrame();
    // Reset for each open.
    void resetFirstFrame() { firstFrame_ = false; }

    // Let go of the core: a renderer still drawing frees its context first.
    void release()
    {
        core_.reset();
        emit released();
    }

signals:
    void released();
    void firstFrame();
    void rendererReadyChanged();
    void subtitleTextChanged();

private:
    std::shared_ptr<MpvCore> core_;
    std::optional<QSize> fixedSize_;
    bool hardware_ = false;
    bool firstFrame_ = false;
    int framesRendered_ = 0;
    bool ready_ = false;
    int renderContexts_ = 0;
    QString subtitleText_;
};

class MpvVideoItem : public QQuickFramebufferObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::MpvVideoOutput *output READ output WRITE setOutput NOTIFY outputChanged)
public:
    explicit MpvVideoItem(QQuickItem *parent = nullptr);
    Renderer *createRenderer() const override;

    MpvVideoOutput *output() const { return output_; }
    void setOutput(MpvVideoOutput *output);

signals:
    void outputChanged();

private:
    QPointer<MpvVideoOutput> output_;
};

} // namespace torvel
