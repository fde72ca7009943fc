/*
 * Runs a list's reads: each refresh awaits the subclass's read and, only if the screen still
 * lives, runs the function it returned to store the answer.
 */
#include "ui/backup/backup_list_part.h"

namespace torvel {

BackupListPart::BackupListPart(BackupPartLink link, QObject *parent) : QObject(parent), link_(std::move(link)) {}

void BackupListPart::begin()
{
    fallback_ = std::make_unique<ListRefreshFallback>(
        *link_.services.clock, [this] { return shown(); },
        [this] {
            showEmpty();
            emit changed();
        });
    refresh();
}

QCoro::Task<void> BackupListPart::refresh()
{
    // Without fallback_, before begin() or after forget(), a refresh does nothing.
    if (link_.scope.disposed() || !canRead() || !fallback_)
        co_return;
    const ScreenScope::Token alive = link_.scope.token();
    fallback_->refreshStarted();
    auto reading = read();
    const std::function<void()> keep = co_await reading;
    if (!alive.alive())
        co_return;
    fallback_->answered();
    keep();
    emit changed();
}

} // namespace torvel
