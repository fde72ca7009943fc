#include "player/mpv_player.h"

#include "player/open_options.h"

#include <QMetaObject>

#include <mpv/client.h>

#include <stdexcept>

namespace torvel {

MpvCore::~MpvCore()
{
    if (handle_)
        mpv_destroy(handle_);
}

namespace {

enum ObserveId : uint64_t {
    obsPause = 1,
    obsTimePos,
    obsDuration,
    obsPausedForCache,
    obsCoreIdle,
    obsWidth,
    obsHeight,
    obsTrackList,
    obsEof,
    obsIdle,
    obsAid,
    obsSid,
};

std::runtime_error mpvError(const QString &what, int code)
{
    return std::runtime_error((what + QStringLiteral(": ") + QString::fromUtf8(mpv_error_string(code))).toStdString());
}

const mpv_node *mapValue(const mpv_node &map, const char *key)
{
    if (map.format != MPV_FORMAT_NODE_MAP)
        return nullptr;
    for (int i = 0; i < map.u.list->num; ++i)
        if (qstrcmp(map.u.list->keys[i], key) == 0)
            return &map.u.list->values[i];
    return nullptr;
}

std::optional<QString> nodeText(const mpv_node *n)
{
    if (!n)
        return std::nullopt;
    if (n->format == MPV_FORMAT_STRING)
        return QString::fromUtf8(n->u.string);
    if (n->format == MPV_FORMAT_INT64)
        return QString::number(n->u.int64);
    return std::nullopt;
}

std::optional<int> nodeInt(const mpv_node *n)
{
    if (n && n->format == MPV_FORMAT_INT64)
        return int(n->u.int64);
    return std::nullopt;
}

} // namespace

MpvPlayer::MpvPlayer(const QList<std::pair<QString, QString>> &creationOptions, QObject *parent) : QObject(parent)
{
    mpv_handle *h = mpv_create();
    if (!h)
        throw std::runtime_error("mpv_create failed");
    core_ = std::make_shared<MpvCore>(h);
    QStringList rejected;
    for (const auto &[name, value] : creationOptions) {
        const int r = mpv_set_option_string(h, name.toUtf8().constData(), value.toUtf8().constData());
        if (r < 0)
            rejected << name + QStringLiteral(" (") + QString::fromUtf8(mpv_error_string(r)) + QLatin1Char(')');
    }
    mpv_request_log_messages(h, "warn");
    const int init = mpv_initialize(h);
    if (init < 0)
        throw mpvError(QStringLiteral("mpv_initialize"), init);

    mpv_observe_property(h, obsPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(h, obsTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, obsDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, obsPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(h, obsCoreIdle, "core-idle", MPV_FORMAT_FLAG);
    mpv_observe_property(h, obsWidth, "video-params/w", MPV_FORMAT_INT64);
    mpv_observe_property(h, obsHeight, "video-params/h", MPV_FORMAT_INT64);
    mpv_observe_property(h, obsTrackList, "track-list", MPV_FORMAT_NODE);
    mpv_observe_property(h, obsEof, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(h, obsIdle, "idle-active", MPV_FORMAT_FLAG);
    mpv_observe_property(h, obsAid, "aid", MPV_FORMAT_STRING);
    mpv_observe_property(h, obsSid, "sid", MPV_FORMAT_STRING);

    // Called on libmpv's threads: only posts to the UI thread.
    wakeTarget_ = std::make_shared<QPointer<MpvPlayer>>(this);
    mpv_set_wakeup_callback(
        h,
        [](void *ctx) {
            auto *target = static_cast<QPointer<MpvPlayer> *>(ctx);
            if (MpvPlayer *p = target->data())
                QMetaObject::invokeMethod(p, &MpvPlayer::drainEvents, Qt::QueuedConnection);
        },
        wakeTarget_.get());
    if (!rejected.isEmpty()) {
        const QStringList copy = rejected;
        QMetaObject::invokeMethod(
            this,
            [this, copy] {
                for (const QString &r : copy)
                    emit logMessage(QStringLiteral("torvel"), QStringLiteral("warn"),
                                    QStringLiteral("option skipped: ") + r);
            },
            Qt::QueuedConnection);
    }
}

MpvPlayer::~MpvPlayer()
{
    if (core_) {
        mpv_set_wakeup_callback(core_->handle(), nullptr, nullptr);
        const char *cmd[] = {"stop", nullptr};
        mpv_command_async(core_->handle(), 0, cmd);
    }
}

quintptr MpvPlayer::createWorkerHandle()
{
    return reinterpret_cast<quintptr>(mpv_create_client(core_->handle(), "torvel-props"));
}

void MpvPlayer::releaseWorkerHandle(quintptr handle)
{
    if (handle)
        mpv_destroy(reinterpret_cast<mpv_handle *>(handle));
}

void MpvPlayer::setOption(const QString &name, const QString &value)
{
    const int r = mpv_set_property_string(core_->handle(), name.toUtf8().constData(), value.toUtf8().constData());
    if (r < 0)
        throw mpvError(name, r);
}

void MpvPlayer::load(const QString &url, const StreamHeaders &headers)
{
    checkStreamHeaders(headers);
    // Every header is one list entry: no joining, so a value cannot split.
    QList<QByteArray> lines;
    for (const auto &[name, value] : headers) {
        const QString n = name.trimmed().toLower();
        if (n == QLatin1String("user-agent") || n == QLatin1String("referer") || n == QLatin1String("referrer"))
            continue; // sent through their own options
        lines << (name.trimmed() + QStringLiteral(": ") + value).toUtf8();
    }
    std::vector<mpv_node> items(size_t(lines.size()));
    std::vector<char *> ptrs;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        items[size_t(i)].format = MPV_FORMAT_STRING;
        items[size_t(i)].u.string = lines[i].data();
    }
    mpv_node_list list{};
    list.num = int(items.size());
    list.values = items.data();
    mpv_node node{};
    node.format = MPV_FORMAT_NODE_ARRAY;
    node.u.list = &list;
    int r = mpv_set_property(core_->handle(), "http-header-fields", MPV_FORMAT_NODE, &node);
    if (r < 0)
        throw mpvError(QStringLiteral("http-header-fields"), r);
    // The size of the previous file is not the size of this one: a first
    // frame is recognised only once the new file reports its own.
    width_ = 0;
    height_ = 0;
    const QByteArray u = url.toUtf8();
    const char *cmd[] = {"loadfile", u.constData(), "replace", nullptr};
    r = mpv_command(core_->handle(), cmd);
    if (r < 0)
        throw mpvError(QStringLiteral("loadfile"), r);
    setPaused(false);
}

void MpvPlayer::stop()
{
    const char *cmd[] = {"stop", nullptr};
    const int r = mpv_command(core_->handle(), cmd);
    if (r < 0)
        throw mpvError(QStringLiteral("stop"), r);
}

void MpvPlayer::setPaused(bool paused)
{
    int flag = paused ? 1 : 0;
    const int r = mpv_set_property(core_->handle(), "pause", MPV_FORMAT_FLAG, &flag);
    if (r < 0)
        throw mpvError(QStringLiteral("pause"), r);
}

void MpvPlayer::seek(Duration position)
{
    const QByteArray target = QByteArray::number(double(position.count()) / 1e6, 'f', 3);
    const char *cmd[] = {"seek", target.constData(), "absolute", nullptr};
    const int r = mpv_command(core_->handle(), cmd);
    if (r < 0)
        throw mpvError(QStringLiteral("seek"), r);
}

void MpvPlayer::derivePlayback()
{
    const bool buffering = pausedForCache_;
    const bool playing = !pause_ && !coreIdle_ && !buffering;
    if (buffering != buffering_) {
        buffering_ = buffering;
        emit bufferingChanged(buffering);
    }
    if (playing != playing_) {
        playing_ = playing;
        emit playingChanged(playing);
    }
}

void MpvPlayer::drainEvents()
{
    QPointer<MpvPlayer> self(this);
    while (self && core_) {
        mpv_event *ev = mpv_wait_event(core_->handle(), 0);
        if (!ev || ev->event_id == MPV_EVENT_NONE)
            break;
        switch (ev->event_id) {
        case MPV_EVENT_LOG_MESSAGE: {
            auto *m = static_cast<mpv_event_log_message *>(ev->data);
            emit logMessage(QString::fromUtf8(m->prefix), QString::fromUtf8(m->level),
                            QString::fromUtf8(m->text).trimmed());
            break;
        }
        case MPV_EVENT_END_FILE: {
            auto *e = static_cast<mpv_event_end_file *>(ev->data);
            if (e->reason == MPV_END_FILE_REASON_ERROR)
                emit errorMessage(QString::fromUtf8(mpv_error_string(e->error)));
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE: {
            auto *p = static_cast<mpv_event_property *>(ev->data);
            const bool has = p->format != MPV_FORMAT_NONE;
            switch (ev->reply_userdata) {
            case obsPause:
                pause_ = has ? *static_cast<int *>(p->data) != 0 : true;
                derivePlayback();
                break;
            case obsPausedForCache:
                pausedForCache_ = has && *static_cast<int *>(p->data) != 0;
                derivePlayback();
                break;
            case obsCoreIdle:
                coreIdle_ = has ? *static_cast<int *>(p->data) != 0 : true;
                derivePlayback();
                break;
            case obsTimePos:
                if (has)
                    emit positionChanged(Duration(qint64(*static_cast<double *>(p->data) * 1e6)));
                break;
            case obsDuration:
                if (has)
                    emit durationChanged(Duration(qint64(*static_cast<double *>(p->data) * 1e6)));
                break;
            case obsWidth: {
                const int w = has ? int(*static_cast<int64_t *>(p->data)) : 0;
                if (w != width_) {
                    width_ = w;
                    emit widthChanged(w);
                }
                break;
            }
            case obsHeight: {
                const int hgt = has ? int(*static_cast<int64_t *>(p->data)) : 0;
                if (hgt != height_) {
                    height_ = hgt;
                    emit heightChanged(hgt);
                }
                break;
            }
            case obsEof: {
                const bool eof = has && *static_cast<int *>(p->data) != 0;
                if (eof != eof_) {
                    eof_ = eof;
                    emit completedChanged(eof);
                }
                break;
            }
            case obsTrackList: {
                audio_.clear();
                subtitles_.clear();
                hasVideoTrack_ = false;
                if (has && p->format == MPV_FORMAT_NODE) {
                    const mpv_node *list = static_cast<mpv_node *>(p->data);
                    if (list->format == MPV_FORMAT_NODE_ARRAY) {
                        for (int i = 0; i < list->u.list->num; ++i) {
                            const mpv_node &e = list->u.list->values[i];
                            const auto type = nodeText(mapValue(e, "type"));
                            const auto id = nodeText(mapValue(e, "id"));
                            if (!type || !id || *id == QLatin1String("auto") || *id == QLatin1String("no"))
                                continue;
                            if (*type == QLatin1String("video")) {
                                hasVideoTrack_ = true;
                                continue;
                            }
                            PlayerTrack t;
                            t.id = *id;
                            if (*type == QLatin1String("audio"))
                                t.type = PlayerTrackType::audio;
                            else if (*type == QLatin1String("sub"))
                                t.type = PlayerTrackType::subtitle;
                            else
                                continue;
                            t.title = nodeText(mapValue(e, "title"));
                            t.language = nodeText(mapValue(e, "lang"));
                            t.codec = nodeText(mapValue(e, "codec"));
                            if (t.type == PlayerTrackType::audio) {
                                t.channels = nodeInt(mapValue(e, "demux-channel-count"));
                                if (!t.channels)
                                    t.channels = nodeInt(mapValue(e, "audio-channels"));
                            }
                            const mpv_node *def = mapValue(e, "default");
                            t.isDefault = def && def->format == MPV_FORMAT_FLAG && def->u.flag;
                            (t.type == PlayerTrackType::audio ? audio_ : subtitles_).append(t);
                        }
                    }
                }
                emit tracksChanged();
                break;
            }
            case obsAid:
            case obsSid:
                emit trackSelectionChanged();
                break;
            case obsIdle:
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
    }
}

} // namespace torvel
