/*
 * Keeps the status, limit and request generation of a watched list, while the subclass's run()
 * reads the stream and applies its lists.
 */
#include "ui/focus/watch_list_model.h"

#include "data/database_error.h"

namespace torvel {

void WatchListModelBase::setFocusedRow(int row)
{
    if (row == focusedRow_)
        return;
    focusedRow_ = row;
    emit focusedRowChanged();
}

void WatchListModelBase::setStatus(Status status, QString errorKind)
{
    if (status == status_ && errorKind == errorKind_)
        return;
    status_ = status;
    errorKind_ = std::move(errorKind);
    emit statusChanged();
}

void WatchListModelBase::setPaged(int pageSize, int firstLimit)
{
    // With a page size of 120, a first limit of 0 gives 120 and one of 300 gives 300.
    limit_ = pageSize > 0 ? std::max(pageSize, firstLimit) : -1;
}

void WatchListModelBase::retry()
{
    if (scope_.disposed())
        return;
    // A ready or empty list keeps its status while it is read again, so no loading state replaces
    // the shown rows.
    if (status_ == Error || status_ == Loading)
        setStatus(Loading);
    run(scope_.start());
}

bool WatchListModelBase::canFetchMore(const QModelIndex &parent) const
{
    // A full page suggests more rows beyond it.
    return !parent.isValid() && limit_ >= 0 && !fetching_ && (status_ == Ready) && count() >= limit_;
}

void WatchListModelBase::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    fetching_ = true;
    limit_ += kPageGrowth;
    emit limitChanged();
    run(scope_.start());
}

QString WatchListModelBase::currentErrorKind()
{
    try {
        // Rethrows the exception in flight to sort it by type, so call this only inside a catch
        // block; elsewhere it terminates the program.
        throw;
    } catch (const RepoUnavailable &e) {
        return enumText(e.kind());
    } catch (const DatabaseError &) {
        return QStringLiteral("database");
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

} // namespace torvel
