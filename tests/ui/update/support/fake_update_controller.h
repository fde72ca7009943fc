/*
 * Tests set the public fields or call `show` to decide what the update screens see, then read the
 * counters to learn what the screens asked for. A check can be suspended on a stored coroutine
 * handle, which lets a test look at a screen while the check is still running. There is room for
 * one handle, so hold one check at a time. The status builder at the end supplies a release for
 * such tests.
 */
#pragma once
// An update controller the test drives: it shows the status it is given,
// counts what the screens ask of it, and answers a check with the outcome
// it is told (holding it back until `finishCheck` when asked to).

#include "update/update_controller.h"

#include <coroutine>
#include <optional>
#include <utility>

namespace torvel::test {

class FakeUpdateController final : public UpdateController {
public:
    UpdateDeviceFacts facts{true, false, false};
    UpdateCheckOutcome outcome = UpdateCheckOutcome::upToDate;
    bool holdCheck = false;
    int checks = 0;
    int checksOnOpen = 0;
    int installs = 0;
    int cancels = 0;
    int snoozes = 0;

    bool isWorking() const override { return true; }
    const UpdateStatus &status() const override { return status_; }
    UpdateDeviceFacts deviceFacts() const override { return facts; }
    // The status and the required flag are both set before the signal, so a slot that reads them
    // on `statusChanged` finds the new state.
    void show(UpdateStatus status)
    {
        status_ = std::move(status);
        setUpdateRequired(status_.forced);
        emit statusChanged();
    }
    QCoro::Task<UpdateCheckOutcome> check(bool, bool) override
    {
        ++checks;
        if (holdCheck) {
            // An awaiter that is not ready at first, so the check suspends, leaves its handle in
            // `held_` and returns control to the caller.
            struct Gate {
                FakeUpdateController *fake;
                bool await_ready() const noexcept { return false; }
                void await_suspend(std::coroutine_handle<> h) { fake->held_ = h; }
                void await_resume() const noexcept {}
            };
            Gate gate{this};
            co_await gate;
        }
        // Read after the gate, so a test may still change `outcome` while the check is held.
        const UpdateCheckOutcome answer = outcome; // copied before co_return
        co_return answer;
    }
    // Later checks answer at once because the flag is cleared first. The handle is taken out
    // before it is resumed, so it cannot be resumed twice; with none held, nothing is resumed.
    void finishCheck()
    {
        holdCheck = false;
        if (auto h = std::exchange(held_, {}))
            h.resume();
    }
    // A QCoro task starts running when called, so the counter has risen even if the caller does
    // not await it.
    QCoro::Task<void> checkOnOpen() override
    {
        ++checksOnOpen;
        co_return;
    }
    QCoro::Task<void> startInstall() override
    {
        ++installs;
        co_return;
    }
    void cancelDownload() override { ++cancels; }
    QCoro::Task<void> snooze() override
    {
        ++snoozes;
        co_return;
    }
    QCoro::Task<bool> openInstallSettings() override { co_return false; }

private:
    UpdateStatus status_;
    std::coroutine_handle<> held_;
};

// A status with release 130 of a 200,000,000-byte file.
inline UpdateStatus releaseStatus(UpdatePhase phase, bool forced = false)
{
    UpdateStatus s;
    ReleaseManifest r;
    r.envelope = QStringLiteral("TQR1.test.release");
    r.version = QStringLiteral("1.0.130");
    r.build = 130;
    r.notes = {{QStringLiteral("en"), QStringLiteral("Faster channel lists and a clearer guide.")},
               {QStringLiteral("fr"), QStringLiteral("Listes de chaînes plus rapides et guide plus clair.")},
               {QStringLiteral("ar"), QStringLiteral("قوائم قنوات أسرع ودليل أوضح.")}};
    r.noteLanguages = {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ar")};
    s.release = r;
    UpdateFile f;
    f.size = 200000000;
    s.file = f;
    s.forced = forced;
    s.phase = phase;
    s.checked = true;
    return s;
}

} // namespace torvel::test
