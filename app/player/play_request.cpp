/*
 * Runs the hooks an opener supplies so that their exceptions end as log lines: one thrown by the
 * call itself, one thrown later by the hook's task, and one thrown while a view is built.
 */
#include "player/play_request.h"

#include "frame/log.h"
#include "player/player_log.h"

#include <exception>

namespace torvel {

void reportPlaybackHookFailure(const QString &name, std::exception_ptr failure)
{
    writePlayerLog(QStringLiteral("in PlaybackHooks.") + name + QStringLiteral(": ") + failureText(failure));
}

namespace {

// Task and name are taken by value, because this coroutine goes on after callPlaybackHook has
// returned.
QCoro::Task<void> watchHook(QCoro::Task<void> task, QString name)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportPlaybackHookFailure(name, std::current_exception());
    }
}

} // namespace

void callPlaybackHook(const HookAction &hook, const QString &name)
{
    if (!hook)
        return;
    try {
        watchHook(hook(), name); // runs on its own
    } catch (...) {
        reportPlaybackHookFailure(name, std::current_exception());
    }
}

HookView buildHookView(const HookViewBuilder &builder, const PlayerScreenHandle &handle, const QString &name)
{
    if (!builder)
        return {};
    try {
        HookView view = builder(handle);
        // A view lacking its model or its source is dropped whole.
        if (view.model && !view.source.isEmpty())
            return view;
    } catch (...) {
        reportPlaybackHookFailure(name, std::current_exception());
    }
    return {};
}

} // namespace torvel
