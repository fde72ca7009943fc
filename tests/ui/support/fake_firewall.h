#pragma once
// The firewall as the firewall dialog sees it, for its tests: status replies
// of the kinds a PC gives, and actions whose every status read and repair
// waits until the test answers it, each call counted.

#include "frame/async/async_completer.h"
#include "ui/lan/firewall_dialog.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace torvel::test::firewall {

inline FirewallStatus statusOf(const char *json) { return parseFirewallStatus(QString::fromUtf8(json)); }

inline const char *const kPrivateNoProblem = R"({"networks":[{"category":"Private","ipv4":"Internet"}],"rules":[]})";
inline const char *const kPublicNoRule = R"({"networks":[{"category":"Public","ipv4":"Internet"}],"rules":[]})";
inline const char *const kBlockedOnPrivate =
    R"({"networks":[{"category":"Private","ipv4":"Internet"}],"rules":[{"action":"Block","enabled":"True","direction":"Inbound","profile":"Any"}]})";
inline const char *const kBlockedOnPublic =
    R"({"networks":[{"category":"Public","ipv4":"Internet"}],"rules":[{"action":"Block","enabled":"True","direction":"Inbound","profile":"Any"}]})";

// The firewall as the dialog sees it: every status read and repair waits
// until the test answers it, and every call is counted.
struct FakeFirewall {
    std::vector<CompleterPtr> reads;
    std::map<int, FirewallStatus> readAnswers;
    CompleterPtr fix;
    FirewallFixResult fixResult = FirewallFixResult::failed;
    int fixes = 0;
    int settingsOpened = 0;
    std::vector<QString> confirmations;
    bool confirmAnswer = true;

    // The closures only hand on to plain coroutines: a closure may be gone
    // before the run it started ends.
    FirewallActions actions()
    {
        return FirewallActions{
            [this] { return read(this); },
            [this] { return repair(this); },
            [this] { return openSettings(this); },
        };
    }
    static QCoro::Task<FirewallStatus> read(FakeFirewall *self)
    {
        const int index = int(self->reads.size());
        auto gate = makeCompleter();
        self->reads.push_back(gate);
        co_await awaitCompleter(gate);
        const FirewallStatus status = self->readAnswers.at(index);
        co_return status;
    }
    static QCoro::Task<FirewallFixResult> repair(FakeFirewall *self)
    {
        ++self->fixes;
        self->fix = makeCompleter();
        auto gate = self->fix;
        co_await awaitCompleter(gate);
        const FirewallFixResult result = self->fixResult;
        co_return result;
    }
    static QCoro::Task<bool> openSettings(FakeFirewall *self)
    {
        ++self->settingsOpened;
        co_return true;
    }
    FirewallDialogModel::Confirm confirm()
    {
        return [this](DialogRequest request) { return askConfirmation(this, std::move(request)); };
    }
    static QCoro::Task<bool> askConfirmation(FakeFirewall *self, DialogRequest request)
    {
        self->confirmations.push_back(request.look.key + QLatin1Char('|') + request.title + QLatin1Char('|') +
                                      request.look.cancelKey + QLatin1Char('|') + request.look.confirmKey +
                                      QLatin1Char('|') + request.confirmLabel);
        const bool answer = self->confirmAnswer;
        co_return answer;
    }
    void answerRead(int index, const FirewallStatus &status)
    {
        ASSERT_LT(index, int(reads.size()));
        readAnswers[index] = status;
        reads[size_t(index)]->complete();
    }
};

// A repair from a blocked status: its result, the status read after it,
// and the outcome line and cards the dialog then shows.
struct RepairCase {
    const char *name;
    const char *before;
    FirewallFixResult result;
    const char *after;
    const char *outcomeKey;
    bool publicCard;
    bool blockedCard;
};
inline const RepairCase kRepairCases[] = {
    // Fixed, but the PC is on a public network: the public card stays.
    {"switch-network", kBlockedOnPublic, FirewallFixResult::done, kPublicNoRule, "firewall-fixed-switch-network", true,
     false},
    {"fixed", kBlockedOnPrivate, FirewallFixResult::done, kPrivateNoProblem, "firewall-fixed", false, false},
    // Done, yet the rule still blocks.
    {"done-still-blocked", kBlockedOnPrivate, FirewallFixResult::done, kBlockedOnPrivate, "firewall-fix-failed", false,
     true},
    {"failed", kBlockedOnPrivate, FirewallFixResult::failed, kBlockedOnPrivate, "firewall-fix-failed", false, true},
};

// The end of one run of the gate.
struct GateRun {
    bool done = false;
    bool result = false;
};

inline QCoro::Task<void> followFirewallGate(QCoro::Task<bool> gate, std::shared_ptr<GateRun> run)
{
    const bool result = co_await gate;
    run->result = result;
    run->done = true;
}

} // namespace torvel::test::firewall
