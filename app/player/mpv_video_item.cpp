/*
 * Draws libmpv's picture into a Qt Quick item on the scene graph's render thread. In synchronize()
 * the renderer takes the output and its core from the item, and render() makes the libmpv context
 * when one is needed and draws into the item's framebuffer. Reports travel back to the output as
 * queued calls, so its counters and flags change on the output's own thread. When the output
 * releases its core, the item asks for an update, and the next synchronize() finds the core gone
 * and frees the context.
 */
#include "player/mpv_video_item.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QQuickWindow>

#include <mpv/render_gl.h>

namespace torvel {

MpvVideoOutput::MpvVideoOutput(std::shared_ptr<MpvCore> core, std::optional<QSize> fixedSize, bool hardware,
                               QObject *parent)
    : QObject(parent), core_(std::move(core)), fixedSize_(fixedSize), hardware_(hardware)
{}

void MpvVideoOutput::setSubtitleText(const QString &text)
{
    if (text == subtitleText_)
        return;
    subtitleText_ = text;
    emit subtitleTextChanged();
}

void MpvVideoOutput::reportRendererReady()
{
    // Counted before the early return, so a second context for the same output raises the number
    // although the ready signal is sent just once.
    ++renderContexts_;
    if (ready_)
        return;
    ready_ = true;
    emit rendererReadyChanged();
}

void MpvVideoOutput::reportFrameRendered()
{
    // Further reports are dropped until resetFirstFrame() clears the flag.
    if (firstFrame_)
        return;
    firstFrame_ = true;
    emit firstFrame();
}

void MpvVideoOutput::countFrame() { ++framesRendered_; }

namespace {

void *procAddress(void *, const char *name)
{
    // libmpv looks up its OpenGL functions through the context current on the calling thread;
    // without one the lookup gives null.
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    return ctx ? reinterpret_cast<void *>(ctx->getProcAddress(QByteArray(name))) : nullptr;
}

// Lives on the render thread. Update callbacks of libmpv only post to the item.
class MpvRenderer : public QQuickFramebufferObject::Renderer {
public:
    ~MpvRenderer() override { freeContext(); }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        // A fixed size wins over the item's: with 1280x720 set and 1920x1080 asked for, libmpv
        // renders 1280x720.
        return new QOpenGLFramebufferObject(fixedSize_.value_or(size), format);
    }

    // Qt blocks the GUI thread during this call, which makes it the moment to read the item;
    // render() works from the copies taken here.
    void synchronize(QQuickFramebufferObject *item) override
    {
        auto *video = static_cast<MpvVideoItem *>(item);
        window_ = item->window();
        item_ = video;
        MpvVideoOutput *out = video->output();
        std::shared_ptr<MpvCore> core = out ? out->core() : nullptr;
        // The output alone is not enough to compare: release() empties the core while the output
        // stays the same. A failed createContext() also leaves the cores different, so creation is
        // tried again after the next synchronize().
        if (out != output_.data() || core != core_) {
            // Must come before core_ is replaced, because the old context still uses the old
            // core's handle.
            freeContext();
            output_ = out;
            core_ = core;
            fixedSize_ = out ? out->fixedSize() : std::nullopt;
        }
    }

    void render() override
    {
        // Creation waits until here because libmpv needs the OpenGL context current, as it is
        // during render().
        if (core_ && !ctx_)
            createContext();
        if (!ctx_)
            return;
        // Raw OpenGL calls inside the scene graph's frame must stand between this call and
        // endExternalCommands().
        window_->beginExternalCommands();
        // The flag tells a new picture from a mere repaint. Both are drawn, but only a new picture
        // is counted.
        const bool frame = (mpv_render_context_update(ctx_) & MPV_RENDER_UPDATE_FRAME) != 0;
        QOpenGLFramebufferObject *fbo = framebufferObject();
        mpv_opengl_fbo target{int(fbo->handle()), fbo->width(), fbo->height(), 0};
        int flip = 0;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context_render(ctx_, params);
        window_->endExternalCommands();
        if (frame && output_)
            QMetaObject::invokeMethod(output_.data(), "countFrame", Qt::QueuedConnection);
        if (frame && !frameReported_) {
            frameReported_ = true;
            if (output_)
                QMetaObject::invokeMethod(output_.data(), "reportFrameRendered", Qt::QueuedConnection);
        }
    }

private:
    void createContext()
    {
        mpv_opengl_init_params gl{procAddress, nullptr};
        // Advanced control obliges the user of the context to call mpv_render_context_update()
        // after an update callback; render() does so before drawing.
        int advanced = 1;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
                                     {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                     {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_create(&ctx_, core_->handle(), params) < 0) {
            ctx_ = nullptr;
            // Without a core, render() stops trying until synchronize() supplies one again.
            core_.reset();
            return;
        }
        // The callback gets a plain pointer, so the guarded item pointer lives on the heap at a
        // fixed address until freeContext() has removed the callback.
        target_ = std::make_unique<QPointer<QQuickItem>>(item_);
        mpv_render_context_set_update_callback(
            ctx_,
            [](void *c) {
                // libmpv may call this from any of its threads and forbids calling its API from
                // here, so it only queues an update of the item.
                auto *target = static_cast<QPointer<QQuickItem> *>(c);
                if (QQuickItem *i = target->data())
                    QMetaObject::invokeMethod(i, "update", Qt::QueuedConnection);
            },
            target_.get());
        frameReported_ = false;
        if (output_)
            QMetaObject::invokeMethod(output_.data(), "reportRendererReady", Qt::QueuedConnection);
    }

    void freeContext()
    {
        if (ctx_) {
            // The callback goes first, so that none can arrive with target_ already destroyed.
            mpv_render_context_set_update_callback(ctx_, nullptr, nullptr);
            mpv_render_context_free(ctx_); // before the core may go
            ctx_ = nullptr;
        }
        target_.reset();
        // Last, since this may be the final reference to the core.
        core_.reset();
    }

    mpv_render_context *ctx_ = nullptr;
    std::shared_ptr<MpvCore> core_;
    QPointer<MpvVideoOutput> output_;
    QQuickItem *item_ = nullptr;
    QQuickWindow *window_ = nullptr;
    std::unique_ptr<QPointer<QQuickItem>> target_;
    std::optional<QSize> fixedSize_;
    bool frameReported_ = false;
};

} // namespace

// libmpv draws into a framebuffer object the way OpenGL lays out textures
// (no flip, first row at the bottom), which is how the scene graph shows
// the item's texture: neither side mirrors the picture.
MpvVideoItem::MpvVideoItem(QQuickItem *parent) : QQuickFramebufferObject(parent) {}

QQuickFramebufferObject::Renderer *MpvVideoItem::createRenderer() const { return new MpvRenderer; }

void MpvVideoItem::setOutput(MpvVideoOutput *output)
{
    if (output_ == output)
        return;
    // Drops both connections made below, so a former output can no longer affect the item.
    if (output_)
        disconnect(output_, nullptr, this, nullptr);
    output_ = output;
    if (output_) {
        connect(output_, &QObject::destroyed, this, [this] { setOutput(nullptr); });
        // The update leads to the synchronize() in which the renderer lets go of the core.
        connect(output_, &MpvVideoOutput::released, this, &QQuickItem::update);
    }
    emit outputChanged();
    update();
}

} // namespace torvel
