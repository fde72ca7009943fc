#pragma once
// The firewall as the firewall dialog sees it, for its tests: status replies
// of the kinds a PC gives, and actions whose every status read and repair
// waits until the test answers it, each call counted.

#include "frame/async/async_completer.h"
#include "ui/lan/firewall_dialog.h"

#include <gtest/gtest.h>

#include <map>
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
        self->confirmations.push_back(request.key + QLatin1Char('|') + request.title + QLatin1Char('|') +
                                      request.cancelKey + QLatin1Char('|') + request.confirmKey + QLatin1Char('|') +
                                      request.confirmLabel);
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

} // namespace torvel::test::firewall
