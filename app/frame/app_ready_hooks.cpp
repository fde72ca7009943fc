/*
 * Keeps a list of named start-up tasks and runs them one after another, a single time.
 * Registration is open until run() sets ran_; from then on both a new hook and a second run are
 * turned away. Each outcome goes to the log, and no hook's exception reaches the caller.
 */
#include "frame/app_ready_hooks.h"

#include "frame/log.h"

#include <exception>

namespace torvel {

QStringList AppReadyHooks::names() const
{
    QStringList out;
    for (const auto &h : hooks_)
        out << h.first;
    return out;
}

void AppReadyHooks::registerHook(const QString &name, AppReadyHook hook)
{
    bool taken = false;
    for (const auto &h : hooks_)
        taken = taken || h.first == name;
    if (ran_ || taken)
        throw StateError(("App-ready hook registration rejected: " + name).toStdString());
    hooks_.emplace_back(name, std::move(hook));
}

QCoro::Task<void> AppReadyHooks::run(ProviderContainer &container)
{
    // A second call returns at once even if the first is still waiting on a hook.
    if (ran_)
        co_return;
    ran_ = true; // before the first hook, so that a hook cannot add another
    // The loop works on a copy held in the coroutine frame, so the hooks outlive each suspension.
    const auto hooks = hooks_;
    for (const auto &[name, hook] : hooks) {
        QString failure;
        try {
            co_await hook(container);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        // Tests for null rather than empty, so an exception with an empty message still counts as
        // a failure.
        if (!failure.isNull())
            logLine(QStringLiteral("App-ready hook ") + name + QStringLiteral(" failed: ") + failure);
        else
            logLine(QStringLiteral("App-ready hook ") + name + QStringLiteral(" done"));
    }
}

} // namespace torvel
