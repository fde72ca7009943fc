/*
 * Reads and writes mpv properties on a worker thread, so that a slow libmpv call does not hold up
 * the thread that asks. PropertyAccess turns a get or set into a request of AsyncPropertyClient,
 * which starts the worker at the first request and keeps a completer for each numbered message.
 * Messages go to the worker through PropertyWorkerQueue; answers return through
 * PropertyReplyChannel as queued calls on the receiver's thread, so the client's members need no
 * lock. A shutdown message ends the worker's loop, and the worker then gives back the player
 * handle itself.
 */
#include "player/mpv_async_client.h"

#include <QDateTime>
#include <QMetaObject>

#include <dlfcn.h>

namespace torvel {

// The leading NUL keeps a refusal apart from property text: nativeGet() ends its text at the first
// NUL, so no value read from mpv can equal this one.
QString propertyRefusal()
{
    static const QString text = QString(QChar(0)) + QStringLiteral("skipped");
    return text;
}

qint64 nowMicrosSinceEpoch()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Loads each name only to see whether it can be loaded, the versioned one first, and gives back
// the name, not a path. The binder opens the library again for its own use.
std::optional<QString> findMpvLibrary()
{
    for (const char *name : {"libmpv.so.2", "libmpv.so"}) {
        if (void *h = dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
            dlclose(h);
            return QString::fromLatin1(name);
        }
    }
    return std::nullopt;
}

// All or nothing: a library lacking one of the three functions is closed again. On success
// f.library holds the open reference, which mpvWorkerMain() closes at its end.
PropertyBinder libmpvPropertyBinder()
{
    return [](const QString &path) -> std::optional<MpvPropertyFunctions> {
        void *lib = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return std::nullopt;
        MpvPropertyFunctions f;
        f.library = lib;
        f.getProperty = reinterpret_cast<char *(*)(void *, const char *)>(dlsym(lib, "mpv_get_property_string"));
        f.setProperty =
            reinterpret_cast<int (*)(void *, const char *, const char *)>(dlsym(lib, "mpv_set_property_string"));
        f.freeText = reinterpret_cast<void (*)(void *)>(dlsym(lib, "mpv_free"));
        if (!f.getProperty || !f.setProperty || !f.freeText) {
            dlclose(lib);
            return std::nullopt;
        }
        return f;
    };
}

// ---------------------------------------------------------------- queues

void PropertyWorkerQueue::send(QVariantList message)
{
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        messages_.push_back(std::move(message));
    }
    cv_.notify_one();
}

std::optional<QVariantList> PropertyWorkerQueue::take()
{
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return closed_ || !messages_.empty(); });
    if (messages_.empty())
        return std::nullopt;
    QVariantList m = std::move(messages_.front());
    messages_.pop_front();
    return m;
}

void PropertyWorkerQueue::close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        messages_.clear();
    }
    cv_.notify_all();
}

bool PropertyWorkerQueue::isClosed() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}

void PropertyReplyChannel::hello(std::shared_ptr<PropertyWorkerQueue> queue)
{
    std::lock_guard lock(mutex_);
    if (closed_ || !receiver_)
        return;
    QMetaObject::invokeMethod(
        receiver_,
        [this, queue] {
            if (onHello)
                onHello(queue);
        },
        Qt::QueuedConnection);
}

void PropertyReplyChannel::reply(const QVariantList &message)
{
    std::lock_guard lock(mutex_);
    if (closed_ || !receiver_)
        return;
    // The receiver outlives the channel's open state: close() runs on the
    // receiver's thread before the receiver goes away, and queued calls to
    // a destroyed receiver are dropped by Qt.
    QMetaObject::invokeMethod(
        receiver_,
        [this, message] {
            if (onReply)
                onReply(message);
        },
        Qt::QueuedConnection);
}

// Waits for a hello or reply being posted, so once this returns no thread uses receiver_ any more
// and the receiver may be destroyed.
void PropertyReplyChannel::close()
{
    std::lock_guard lock(mutex_);
    closed_ = true;
    receiver_ = nullptr;
}

// ---------------------------------------------------------------- worker

namespace {

bool isInteger(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt || t == QMetaType::ULongLong;
}

// Thrown for arguments that are not strings; the catch in mpvWorkerMain() turns it into a refusal,
// so the worker survives a malformed message.
struct BadRequest {};

QVariant nativeGet(const MpvPropertyFunctions &f, void *handle, const QVariant &nameValue)
{
    if (nameValue.typeId() != QMetaType::QString)
        throw BadRequest{};
    const QByteArray name = nameValue.toString().toUtf8(); // NUL-terminated, lives until the call returns
    char *result = f.getProperty(handle, name.constData());
    // A null answer travels as a null pointer variant, not as text, so PropertyAccess::get() gives
    // nullopt for it while an empty property value stays a value.
    if (!result)
        return QVariant::fromValue(nullptr);
    const QString text = QString::fromUtf8(result, qsizetype(std::strlen(result)));
    f.freeText(result);
    return text;
}

bool nativeSet(const MpvPropertyFunctions &f, void *handle, const QVariant &nameValue, const QVariant &value)
{
    if (nameValue.typeId() != QMetaType::QString || value.typeId() != QMetaType::QString)
        throw BadRequest{};
    const QByteArray name = nameValue.toString().toUtf8();
    const QByteArray text = value.toString().toUtf8();
    return f.setProperty(handle, name.constData(), text.constData()) >= 0;
}

} // namespace

void mpvWorkerMain(PropertyWorkerStart start)
{
    auto queue = std::make_shared<PropertyWorkerQueue>();
    std::optional<MpvPropertyFunctions> fns;
    try {
        if (start.binder)
            fns = start.binder(start.libraryPath);
    } catch (...) {
        fns.reset();
    }
    // Sent even when binding failed: requests wait for connected_, which completes on this
    // greeting, and an unbound worker still has to answer them with refusals.
    start.replies->hello(queue);
    void *handle = reinterpret_cast<void *>(start.handle);

    while (auto message = queue->take()) {
        const QVariantList &m = *message;
        if (m.isEmpty() || !isInteger(m.at(0)))
            continue;
        const qint64 id = m.at(0).toLongLong();
        if (!fns) {
            // Unbound: refuse everything, end after the shutdown op.
            start.replies->reply({id, propertyRefusal()});
            if (m.size() >= 2 && isInteger(m.at(1)) && m.at(1).toInt() == PropertyShutdown)
                break;
            continue;
        }
        if (m.size() < 3)
            continue;
        try {
            const int op = m.at(1).toInt();
            const qint64 deadline = isInteger(m.at(2)) ? m.at(2).toLongLong() : -1;
            if (op == PropertyShutdown) {
                start.replies->reply({id, QVariant::fromValue(nullptr)});
                break;
            }
            // A message can wait behind a slow call. With a deadline 500000 µs after asking, one
            // taken out after 600 ms is refused without touching mpv; -1 means no limit.
            if (deadline >= 0 && nowMicrosSinceEpoch() > deadline) {
                start.replies->reply({id, propertyRefusal()});
                continue;
            }
            if (op == PropertyGet && m.size() >= 4) {
                start.replies->reply({id, nativeGet(*fns, handle, m.at(3))});
            } else if (op == PropertySet) {
                // Names and values alternate from index 3: for {7, op, -1, a, 1, b, 2} i is 3,
                // then 5. The write stands left of && so that later pairs are still written after
                // one fails.
                bool all = true;
                for (int i = 3; i + 1 < m.size(); i += 2)
                    all = nativeSet(*fns, handle, m.at(i), m.at(i + 1)) && all;
                start.replies->reply({id, all});
            } else {
                start.replies->reply({id, propertyRefusal()});
            }
        } catch (...) {
            start.replies->reply({id, propertyRefusal()});
        }
    }
    // By now no property call can still use the handle, so it may go back.
    // AsyncPropertyClient::close() can be joining this thread meanwhile, so nothing from here on
    // may wait for the client's thread.
    queue->close();
    if (start.releaseHandle && start.handle)
        start.releaseHandle(start.handle);
    if (fns && fns->library)
        dlclose(fns->library);
}

// ---------------------------------------------------------------- client

AsyncPropertyClient::AsyncPropertyClient(std::function<QCoro::Task<PropertyHandle>()> handleSource, QString libraryPath,
                                         PropertyBinder binder, QObject *parent)
    : QObject(parent), handleSource_(std::move(handleSource)), libraryPath_(std::move(libraryPath)),
      binder_(std::move(binder))
{}

// A destructor cannot wait for the shutdown answer, so it sends the message, cuts the reply
// channel and lets the thread go. If close() has already set closed_, the message is not sent
// again.
AsyncPropertyClient::~AsyncPropertyClient()
{
    const bool wasClosed = closed_;
    closed_ = true;
    if (worker_ && !wasClosed) {
        worker_->send({nextId_++, int(PropertyShutdown), qint64(-1)});
    }
    if (replies_)
        replies_->close();
    if (connected_)
        connected_->complete();
    const auto pending = pending_;
    pending_.clear();
    for (const auto &c : pending)
        c->complete(propertyRefusal());
    if (thread_.joinable())
        thread_.detach(); // it ends at the shutdown message and releases its handle itself
}

QCoro::Task<void> AsyncPropertyClient::connectWorker()
{
    const ScreenScope::Token alive = scope_.token();
    CompleterPtr connected = connected_;
    PropertyHandle h;
    try {
        h = co_await handleSource_();
    } catch (...) {
        h = {};
    }
    // The client may have been destroyed during the await, so only locals may be used here; the
    // handle just obtained is still given back.
    if (!alive.alive()) {
        if (h.handle && h.release)
            h.release(h.handle);
        co_return;
    }
    if (closed_ || h.handle == 0) {
        if (h.handle && h.release)
            h.release(h.handle);
        connected->complete();
        co_return;
    }
    replies_ = std::make_shared<PropertyReplyChannel>(this);
    replies_->onHello = [this](std::shared_ptr<PropertyWorkerQueue> queue) {
        if (!worker_ && !connected_->isDone())
            worker_ = std::move(queue);
        connected_->complete();
    };
    replies_->onReply = [this](const QVariantList &m) { onReply(m); };
    PropertyWorkerStart start{replies_, libraryPath_, h.handle, binder_, h.release};
    try {
        thread_ = std::thread(mpvWorkerMain, std::move(start));
    } catch (...) {
        replies_->close();
        replies_.reset();
        // No thread took the handle over. h.release was copied into start, not moved, so it can
        // still be called here.
        if (h.release)
            h.release(h.handle);
        connected->complete();
    }
}

QCoro::Task<QVariant> AsyncPropertyClient::request(int op, qint64 deadlineUs, QVariantList arguments)
{
    if (closed_)
        co_return propertyRefusal();
    const ScreenScope::Token alive = scope_.token();
    if (!connected_) {
        connected_ = makeCompleter();
        connectWorker(); // runs on its own; completes connected_
    }
    co_await awaitCompleter(connected_);
    // connected_ also completes when no handle came, the thread did not start or the client
    // closed, so its completion alone does not prove a worker. alive is tested first because the
    // other two are members.
    if (!alive.alive() || closed_ || !worker_)
        co_return propertyRefusal();
    const qint64 id = nextId_++;
    auto answer = makeCompleter();
    pending_.insert(id, answer);
    QVariantList message{id, op, deadlineUs};
    message.append(arguments);
    worker_->send(std::move(message));
    const auto v = co_await awaitCompleter(answer);
    co_return v.value_or(QVariant(propertyRefusal()));
}

void AsyncPropertyClient::onReply(const QVariantList &message)
{
    if (message.size() != 2 || !isInteger(message.at(0)))
        return;
    // take() removes the entry, so each request is answered once; an answer whose id is already
    // gone finds no completer and is ignored.
    const auto c = pending_.take(message.at(0).toLongLong());
    if (c)
        c->complete(message.at(1));
}

QCoro::Task<void> AsyncPropertyClient::close()
{
    if (closed_)
        co_return;
    const ScreenScope::Token alive = scope_.token();
    bool shutDown = false;
    if (connected_) {
        co_await awaitCompleter(connected_, std::chrono::seconds(2));
        if (!alive.alive())
            co_return;
        if (worker_ && !closed_) {
            const qint64 id = nextId_++;
            auto answer = makeCompleter();
            pending_.insert(id, answer);
            // The queue is first in, first out, so requests sent earlier are handled before this
            // message. Setting closed_ after it makes new requests end in refusal.
            worker_->send({id, int(PropertyShutdown), qint64(-1)});
            closed_ = true;
            const auto r = co_await awaitCompleter(answer, std::chrono::seconds(5));
            if (!alive.alive())
                co_return;
            shutDown = r.has_value();
        }
    }
    closed_ = true;
    const auto pending = pending_;
    pending_.clear();
    for (const auto &c : pending)
        c->complete(propertyRefusal());
    if (replies_)
        replies_->close();
    if (connected_)
        connected_->complete();
    // Joining is short only after the shutdown answer. Without it the worker may be stuck in a
    // libmpv call, and a join would block this thread, so the worker is detached instead.
    if (thread_.joinable()) {
        if (shutDown)
            thread_.join(); // it has answered its last message and is ending
        else
            thread_.detach();
    }
}

// ---------------------------------------------------------------- access

PropertyAccess::PropertyAccess(std::unique_ptr<AsyncPropertyClient> client, std::chrono::milliseconds defaultTimeout)
    : client_(std::move(client)), defaultTimeout_(defaultTimeout)
{}

PropertyAccess::~PropertyAccess() = default;

namespace {
// Runs the request on its own and hands its answer to a completer, so that the
// caller can stop waiting without cancelling it.
CompleterPtr startRequest(AsyncPropertyClient *client, int op, qint64 deadline, QVariantList args)
{
    auto answer = makeCompleter();
    // The values are parameters because the coroutine keeps those in its own frame; captures would
    // die with this temporary lambda while the request is still waiting.
    [](QPointer<AsyncPropertyClient> c, int op, qint64 deadline, QVariantList args,
       CompleterPtr answer) -> QCoro::Task<void> {
        QVariant v = propertyRefusal();
        if (c) {
            try {
                v = co_await c->request(op, deadline, std::move(args));
            } catch (...) {
                v = propertyRefusal();
            }
        }
        answer->complete(v);
    }(QPointer<AsyncPropertyClient>(client), op, deadline, std::move(args), answer);
    return answer;
}
} // namespace

QCoro::Task<bool> PropertyAccess::set(QList<std::pair<QString, QString>> values,
                                      std::optional<std::chrono::milliseconds> timeout)
{
    if (values.isEmpty())
        co_return true;
    if (closed_ || !client_)
        co_return false;
    QVariantList args;
    for (const auto &[name, value] : values)
        args << name << value;
    // No deadline: a write whose caller stops waiting can still be carried out by the worker, so
    // false may also mean not yet confirmed.
    auto answer = startRequest(client_.get(), PropertySet, -1, std::move(args));
    const auto r = co_await awaitCompleter(answer, timeout.value_or(defaultTimeout_));
    co_return r && r->typeId() == QMetaType::Bool && r->toBool();
}

QCoro::Task<std::optional<QString>> PropertyAccess::get(QString name)
{
    if (closed_ || !client_)
        co_return std::nullopt;
    // The same 500 ms bound the wait below and the worker's deadline, so a read nobody waits for
    // any more is not started.
    const qint64 deadline = nowMicrosSinceEpoch() + 500000;
    auto answer = startRequest(client_.get(), PropertyGet, deadline, {name});
    const auto r = co_await awaitCompleter(answer, std::chrono::milliseconds(500));
    if (!r || r->typeId() != QMetaType::QString)
        co_return std::nullopt;
    const QString text = r->toString();
    if (text == propertyRefusal())
        co_return std::nullopt;
    co_return text;
}

QCoro::Task<void> PropertyAccess::close()
{
    if (closed_)
        co_return;
    // Set before the await, so a second call returns at once, without waiting for the first to
    // finish.
    closed_ = true;
    if (client_) {
        try {
            co_await client_->close();
        } catch (...) {}
    }
}

} // namespace torvel
