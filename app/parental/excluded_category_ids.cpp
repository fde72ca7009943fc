/*
 * Turns the controller's stream of hidden ids into a stored value with a change signal. Each watch
 * is a coroutine that carries its run number. take() and fail() drop results whose number is no
 * longer current.
 */
#include "parental/excluded_category_ids.h"

#include "data/user_reads.h"
#include "parental/parental_controller.h"

#include <exception>

namespace torvel {

ExcludedCategoryIds::ExcludedCategoryIds(ParentalController &controller, qint64 playlistId, QObject *parent)
    : QObject(parent), controller_(controller), playlistId_(playlistId)
{
    follow(alive_, run_);
}

ParentalFilter ExcludedCategoryIds::filter() const { return {controller_.isActive(), value()}; }

void ExcludedCategoryIds::reread()
{
    // Must come before follow(), so the earlier watch, perhaps still suspended, finds its number
    // outdated.
    ++run_;
    if (failed_) {
        failed_ = false;
        errorText_.clear();
        emit changed();
    }
    follow(alive_, run_);
}

QCoro::Task<void> ExcludedCategoryIds::follow(std::weak_ptr<int> alive, unsigned run)
{
    auto stream = controller_.watchExcludedCategoryIds(playlistId_);
    try {
        auto it = co_await stream.begin();
        while (it != stream.end()) {
            // alive is tested first because run_ can't be read once the object is gone.
            if (alive.expired() || run != run_)
                co_return;
            const QSet<qint64> &ids = *it;
            take(run, std::set<qint64>(ids.begin(), ids.end()));
            co_await ++it;
        }
    } catch (const std::exception &e) {
        if (!alive.expired())
            fail(run, QString::fromUtf8(e.what()));
    } catch (...) {
        if (!alive.expired())
            fail(run, QStringLiteral("unknown error"));
    }
}

void ExcludedCategoryIds::take(unsigned run, std::set<qint64> ids)
{
    // An equal set stays silent unless it ends a failure. The first set differs from no value, so
    // even an empty one is announced.
    if (run != run_ || (value_ == ids && !failed_))
        return;
    value_ = std::move(ids);
    failed_ = false;
    errorText_.clear();
    emit changed();
}

void ExcludedCategoryIds::fail(unsigned run, QString message)
{
    if (run != run_)
        return;
    failed_ = true;
    errorText_ = std::move(message);
    emit changed();
}

} // namespace torvel
