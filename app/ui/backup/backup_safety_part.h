#pragma once
// The safety copy of the last restore and its undo.

#include "ui/backup/backup_list_part.h"
#include "ui/backup/backup_values.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace torvel {

class BackupSafetyPart : public torvel::BackupListPart {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasUndo READ hasUndo NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool undoing READ undoing NOTIFY changed)
    Q_PROPERTY(torvel::BackupNoticeView notice READ notice NOTIFY changed)
public:
    BackupSafetyPart(BackupPartLink link, QObject *parent) : BackupListPart(std::move(link), parent) {}

    bool loading() const { return loading_; }
    bool hasUndo() const { return !loading_ && undoInfo_.has_value(); }
    QString subtitle() const;
    bool undoing() const { return undoing_; }
    BackupNoticeView notice() const;

    Q_INVOKABLE void undo();

signals:
    // An undo started or ended.
    void actionsChanged();
    // The undo ran, or its safety copy was gone: the restore's summary no
    // longer offers it.
    void undoSpent();
    // The focus is to move to the first control of this block that is on
    // screen.
    void focusBlockRequested(const QString &block);

protected:
    bool canRead() const override;
    QCoro::Task<std::function<void()>> read() override;
    bool shown() const override { return !loading_; }
    void showEmpty() override;

private:
    QCoro::Task<void> runUndo();

    bool loading_ = true;
    std::optional<UndoInfo> undoInfo_;
    bool undoing_ = false;
    std::optional<BackupError> undoError_;
    std::optional<RestoreSummary> undoSummary_;
};

} // namespace torvel
