#pragma once
// A list the backup page reads from the backup service (the saved backups,
// the safety copy): read again on demand, its loading state shown for 5
// seconds at the most, then as empty.

#include "backup/list_refresh.h"
#include "ui/backup/backup_part_link.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace torvel {

class BackupListPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    // Starts the 5-second limit and the first read.
    void begin();
    // Reads the list again.
    QCoro::Task<void> refresh();
    // The screen goes: the limit with it.
    void forget() { fallback_.reset(); }

signals:
    void changed();

protected:
    BackupListPart(BackupPartLink link, QObject *parent);

    // Whether the list can be read now.
    virtual bool canRead() const { return true; }
    // Reads the list: what keeps the answer, run only while the screen lives.
    virtual QCoro::Task<std::function<void()>> read() = 0;
    // Whether a list shows already; the empty list once the limit passed.
    virtual bool shown() const = 0;
    virtual void showEmpty() = 0;

    BackupPartLink link_;

private:
    std::unique_ptr<ListRefreshFallback> fallback_;
};

} // namespace torvel
