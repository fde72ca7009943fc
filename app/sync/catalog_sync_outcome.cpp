// The frame of a catalog sync run: the categories shown before, the
// download of the playlist's kind, and how any way of ending becomes the
// result (phase, failure kind, blocked login), with what was left pending
// discarded, free pages given back and one summary line logged.

#include "sync/catalog_sync_run.h"

#include "frame/http/xtream_error.h"
#include "sources/m3u_parser.h"
#include "sync/m3u_import.h"

namespace torvel {

namespace {

// How a run ended. The defaults describe a failure without a kind; loginRejected makes run()
// record the blocked login.
struct Outcome {
    SyncPhase phase = SyncPhase::failed;
    std::optional<CatalogSyncError> kind;
    bool loginRejected = false;
    std::optional<int> httpStatus;
};

// The error status the provider answered with, if that is what failed.
std::optional<int> httpStatusOf(const XtreamError &e)
{
    if (e.kind() != XtreamErrorKind::httpStatus)
        return std::nullopt;
    // The cast relies on the kind: an error that reports httpStatus has to be an
    // XtreamHttpStatusError.
    const int status = static_cast<const XtreamHttpStatusError &>(e).statusCode();
    // A 2xx answer is no error status, so no number is passed on, although the failure kind
    // remains httpStatus.
    if (status >= 200 && status <= 299)
        return std::nullopt;
    return status;
}

// An empty result means the request was cancelled, which outcomeOfFailure turns into a cancelled
// run instead of a failure.
std::optional<CatalogSyncError> kindOfXtreamError(const XtreamError &e)
{
    switch (e.kind()) {
    case XtreamErrorKind::authRejected: return CatalogSyncError::authRejected;
    case XtreamErrorKind::accountStatus: return CatalogSyncError::accountStatus;
    case XtreamErrorKind::emptyResponse: return CatalogSyncError::emptyResponse;
    case XtreamErrorKind::htmlPage: return CatalogSyncError::htmlPage;
    case XtreamErrorKind::unexpectedResponse: return CatalogSyncError::unexpectedResponse;
    case XtreamErrorKind::httpStatus: return CatalogSyncError::httpStatus;
    case XtreamErrorKind::network: {
        // Only an XtreamNetworkError can tell a timeout; an error of another class with this kind
        // counts as a plain network failure.
        const auto *network = dynamic_cast<const XtreamNetworkError *>(&e);
        return network && network->isTimeout() ? CatalogSyncError::timeout : CatalogSyncError::network;
    }
    case XtreamErrorKind::tls: return CatalogSyncError::tls;
    case XtreamErrorKind::rateLimited: return CatalogSyncError::rateLimited;
    case XtreamErrorKind::cancelled: return std::nullopt;
    }
    // Reached only for a value that none of the cases names.
    return CatalogSyncError::internal;
}

// Rethrows the stored exception to sort it by type, so the pointer must not be null. Types not
// named here end as an internal failure.
Outcome outcomeOfFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SyncCancelled &) {
        return {SyncPhase::cancelled, std::nullopt};
    } catch (const XtreamError &e) {
        const std::optional<CatalogSyncError> kind = kindOfXtreamError(e);
        if (!kind)
            return {SyncPhase::cancelled, std::nullopt};
        return {SyncPhase::failed, kind, *kind == CatalogSyncError::authRejected, httpStatusOf(e)};
    } catch (const CatalogSyncException &e) {
        return {SyncPhase::failed, e.kind()};
    } catch (const M3uRejected &) {
        return {SyncPhase::failed, CatalogSyncError::m3uRejected};
    } catch (...) {
        return {SyncPhase::failed, CatalogSyncError::internal};
    }
}

} // namespace

// Runs the download, then cleans up however it ended. Failures are stored rather than handled in
// place, since co_await is not allowed inside a catch handler. Errors that map to an outcome are
// returned in the result; a fatal one is rethrown after the clean-up and the log line.
QCoro::Task<CatalogSyncResult> CatalogSyncRun::run()
{
    std::exception_ptr failure;
    try {
        co_await loadCategoriesBefore();
        if (isXtream())
            co_await syncXtream();
        else
            co_await importM3uPlaylist(*this);
        // A cancellation after the last commit still ends the run cancelled.
        throwIfCancelled();
    } catch (...) {
        failure = std::current_exception();
    }

    Outcome outcome{SyncPhase::done, std::nullopt};
    std::exception_ptr fatal;
    if (failure) {
        // Read once, before the token is cancelled below, so a cancel request arriving during
        // clean-up no longer changes the outcome.
        const bool asked = cancelAsked_;
        cancelToken_.cancel(); // concurrent work stops
        // Cancelling concurrent work can surface here as a cancellation; the recorded first error
        // is reported instead, unless the stop was requested.
        if (firstError_ && !asked)
            failure = firstError_;
        outcome = asked ? Outcome{SyncPhase::cancelled, std::nullopt} : outcomeOfFailure(failure);
        if (outcome.loginRejected) {
            try {
                co_await markAuthBlocked();
                // Set only after the block was stored. If storing it fails with a sync error, that
                // error's kind replaces authRejected.
                authBlocked_ = true;
            } catch (const CatalogSyncException &e) {
                outcome.kind = e.kind();
            } catch (...) {
                fatal = std::current_exception();
            }
        }
    }
    try {
        // Also runs after success, when the committed sections have already left the pending list.
        // An earlier fatal error takes precedence over one from here.
        co_await discardPending();
    } catch (...) {
        if (!fatal)
            fatal = std::current_exception();
    }
    if (fatal) {
        try {
            // A second attempt for generations still pending; its own errors are dropped so the
            // first fatal one is what the caller sees.
            co_await discardPending();
        } catch (...) {}
    }
    try {
        // Giving pages back is optional work, so a failure here does not change the result.
        co_await database_.incrementalVacuum();
    } catch (...) {}
    const qint64 elapsedMs = qint64(elapsed().count() / 1000);
    log(QStringLiteral("catalog %1: %2, %3 sections, %4ms")
            .arg(QString::number(playlistId()), enumText(outcome.phase), QString::number(reports_.size()),
                 QString::number(elapsedMs)));
    if (fatal)
        std::rethrow_exception(fatal);
    // Sections committed before a failure or cancellation stay in the result, because their flip
    // is not undone.
    CatalogSyncResult result{.playlistId = playlistId(),
                             .phase = outcome.phase,
                             .sections = reportsBySection(),
                             .authBlocked = authBlocked_,
                             .elapsed = elapsed()};
    // A cancelled run carries neither an error kind nor a status.
    if (outcome.phase == SyncPhase::failed) {
        result.error = outcome.kind;
        result.httpStatus = outcome.httpStatus;
    }
    co_return result;
}

} // namespace torvel
