#pragma once
// A sync probe installed while the object lives: it records every sync the
// file helper makes, in order, and runs an optional step at each one (to
// look at the files then, or to break the folder before the rename).

#include "frame/file_replace.h"

#include <QFileInfo>
#include <QMutex>
#include <QString>

#include <functional>
#include <vector>

namespace torvel::test {

struct SyncEvent {
    enum class Kind { file, folder };
    Kind kind;
    QString path;
    bool operator==(const SyncEvent &) const = default;
};

class RecordingSyncProbe final : public FileSyncProbe {
public:
    std::function<void(const SyncEvent &)> onSync;

    RecordingSyncProbe() : previous_(setFileSyncProbe(this)) {}
    ~RecordingSyncProbe() override { setFileSyncProbe(previous_); }
    RecordingSyncProbe(const RecordingSyncProbe &) = delete;
    RecordingSyncProbe &operator=(const RecordingSyncProbe &) = delete;

    void fileSynced(const QString &path) override { record({SyncEvent::Kind::file, clean(path)}); }
    void folderSynced(const QString &path) override { record({SyncEvent::Kind::folder, clean(path)}); }

    std::vector<SyncEvent> events() const
    {
        QMutexLocker lock(&mutex_);
        return events_;
    }
    static QString clean(const QString &path) { return QFileInfo(path).absoluteFilePath(); }

private:
    void record(SyncEvent event)
    {
        {
            QMutexLocker lock(&mutex_);
            events_.push_back(event);
        }
        if (onSync)
            onSync(event);
    }

    FileSyncProbe *previous_;
    mutable QMutex mutex_;
    std::vector<SyncEvent> events_;
};

inline SyncEvent fileSync(const QString &path) { return {SyncEvent::Kind::file, RecordingSyncProbe::clean(path)}; }
inline SyncEvent folderSync(const QString &path) { return {SyncEvent::Kind::folder, RecordingSyncProbe::clean(path)}; }

} // namespace torvel::test
