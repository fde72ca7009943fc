#pragma once
// Reads and writes libmpv properties by name on a worker thread of their own,
// so that the UI thread never blocks on libmpv. The UI thread only exchanges
// messages with the worker and waits for each answer with a time limit.

#include "frame/async/async_completer.h"
#include "frame/async/screen_scope.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace torvel {

// The answer to a request the worker did not run: never a property value.
QString propertyRefusal();

enum PropertyOp : int { PropertyGet = 0, PropertySet = 1, PropertyShutdown = 9 };

// The native functions the worker calls, bound from the libmpv library file.
struct MpvPropertyFunctions {
    char *(*getProperty)(void *handle, const char *name) = nullptr;
    int (*setProperty)(void *handle, const char *name, const char *value) = nullptr;
    void (*freeText)(void *text) = nullptr;
    void *library = nullptr; // dlopen handle, closed when the worker ends
};

using PropertyBinder = std::function<std::optional<MpvPropertyFunctions>(const QString &libraryPath)>;
PropertyBinder libmpvPropertyBinder();

// First of "libmpv.so.2", "libmpv.so" that the dynamic loader can open.
std::optional<QString> findMpvLibrary();

// The worker's receiving end: messages are handled one at a time in arrival order.
class PropertyWorkerQueue {
public:
    void send(QVariantList message);
    std::optional<QVariantList> take(); // none once closed and drained
    void close();
    bool isClosed() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<QVariantList> messages_;
    bool closed_ = false;
};

// The UI side's receiving end for the worker's messages. The worker posts
// through it; once closed, nothing more arrives.
class PropertyReplyChannel {
public:
    explicit PropertyReplyChannel(QObject *receiver) : receiver_(receiver) {}
    void hello(std::shared_ptr<PropertyWorkerQueue> queue);
    void reply(const QVariantList &message);
    void close();

    std::function<void(std::shared_ptr<PropertyWorkerQueue>)> onHello; // run on the receiver's thread
    std::function<void(QVariantList)> onReply;

private:
    std::mutex mutex_;
    QObject *receiver_;
    bool closed_ = false;
};

// What a new worker gets.
struct PropertyWorkerStart {
    std::shared_ptr<PropertyReplyChannel> replies;
    QString libraryPath;
    quintptr handle = 0;
    PropertyBinder binder;
    std::function<void(quintptr)> releaseHandle; // called by the worker when it ends
};

// The worker's body: binds the native functions, says hello with its queue and
// answers requests until it is told to shut down.
void mpvWorkerMain(PropertyWorkerStart start);

// A handle for the worker to use; the worker releases it when it ends.
struct PropertyHandle {
    quintptr handle = 0;
    std::function<void(quintptr)> release;
};

class AsyncPropertyClient : public QObject {
    Q_OBJECT
public:
    // handleSource waits until the player is initialised and gives the
    // handle the worker works on (0: no worker).
    AsyncPropertyClient(std::function<QCoro::Task<PropertyHandle>()> handleSource, QString libraryPath,
                        PropertyBinder binder = libmpvPropertyBinder(), QObject *parent = nullptr);
    ~AsyncPropertyClient() override;

    // Sends one request; the answer has no time limit of its own.
    QCoro::Task<QVariant> request(int op, qint64 deadlineUs, QVariantList arguments);
    QCoro::Task<void> close();
    bool isClosed() const { return closed_; }
    int pendingCount() const { return int(pending_.size()); }

private:
    QCoro::Task<void> connectWorker();
    void onReply(const QVariantList &message);

    std::function<QCoro::Task<PropertyHandle>()> handleSource_;
    QString libraryPath_;
    PropertyBinder binder_;
    QHash<qint64, CompleterPtr> pending_;
    std::shared_ptr<PropertyReplyChannel> replies_;
    CompleterPtr connected_;                      // set once the first request started connecting
    std::shared_ptr<PropertyWorkerQueue> worker_; // none: unconnected
    std::thread thread_;
    qint64 nextId_ = 0;
    bool closed_ = false;
    // The client's life on the UI thread: a wait that ends after it went
    // touches nothing of it. The worker reaches it only through `replies_`,
    // which the destructor closes.
    ScreenScope scope_;
};

// What the media backend holds: requests with time limits.
class PropertyAccess {
public:
    explicit PropertyAccess(std::unique_ptr<AsyncPropertyClient> client,
                            std::chrono::milliseconds defaultTimeout = std::chrono::milliseconds(500));
    ~PropertyAccess();

    QCoro::Task<bool> set(QList<std::pair<QString, QString>> values,
                          std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    QCoro::Task<std::optional<QString>> get(QString name);
    QCoro::Task<void> close();
    bool isClosed() const { return closed_; }
    AsyncPropertyClient *client() const { return client_.get(); }

private:
    std::unique_ptr<AsyncPropertyClient> client_;
    std::chrono::milliseconds defaultTimeout_;
    bool closed_ = false;
};

qint64 nowMicrosSinceEpoch();

} // namespace torvel
