// The firewall dialog in the application's real window, over a firewall the
// test answers step by step: the explanation the first time and what its
// buttons store, the check in progress, the public-network and blocked
// cards of later starts, one dialog at a time, the repair with its
// confirmation, each of its outcomes, and Escape and Back refused while it
// runs. Screenshots of each state in English, French and Arabic.

#include "ui/lan/firewall_dialog.h"

#include "frame/l10n/app_localizations.h"
#include "frame/settings/setting_descriptors.h"
#include "frame/settings/settings_store.h"
#include "support/key_script.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/fake_firewall.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace firewall_dialog_window_tests {

using namespace torvel;
using namespace torvel::test::firewall;
using test::inLanguage;
using test::KeyScript;
using test::UiHarness;
using test::UiProbe;
using test::waitUntil;

// One language of the run: the code sets up the harness and names the screenshots, and the enum
// value picks the texts handed to the gate. Both must mean the same language.
struct DialogLanguage {
    const char *code;
    AppLanguage language;
    // Whether the layout runs from right to left; the position checks compare against it directly.
    bool mirrored;
};
const DialogLanguage kDialogLanguages[] = {
    {"en", AppLanguage::en, false},
    {"fr", AppLanguage::fr, false},
    {"ar", AppLanguage::ar, true},
};

// One window per language over the fake firewall.
class FirewallWindow {
public:
    // The fake firewall is declared before the harness, so it already exists when its actions are
    // taken for the provider override, and it is destroyed after the window that uses them. Keep
    // that order of members.
    explicit FirewallWindow(const DialogLanguage &language)
        : language_(language),
          ui_(inLanguage(language.code, {.overrides = {firewallActionsProvider().overrideWithValue(
                                             std::make_shared<FirewallActions>(firewall.actions()))}}))
    {
        ui_.settle();
    }

    // Open to the test, which answers the status reads, completes the repair and counts the calls
    // through it.
    FakeFirewall firewall;

    UiHarness &ui() { return ui_; }
    QQuickWindow *window() { return ui_.window(); }
    // Reads the stored setting itself and not what the dialog shows, so it tells what the next
    // start will find.
    bool explained() { return ui_.settings().read(settings::lanFirewallExplained); }

    // The pairing start: the gate as a screen of this window runs it.
    std::shared_ptr<GateRun> start()
    {
        auto run = std::make_shared<GateRun>();
        followFirewallGate(
            explainFirewallOnce(firewallGateFor(
                ui_.container(), appLocalizationsFor(language_.language), [] { return true; }, [] { return true; })),
            run);
        ui_.settle();
        return run;
    }
    // Answers the newest status read.
    void answerLatest(const FirewallStatus &status)
    {
        ASSERT_FALSE(firewall.reads.empty());
        firewall.answerRead(int(firewall.reads.size()) - 1, status);
        ui_.settle();
    }
    // An item that does not exist and one that is hidden both count as not shown. The probe is
    // built anew on each call, so it sees the window as it is now.
    bool shows(const QString &key)
    {
        UiProbe probe(window());
        const test::ProbedItem *item = probe.find(key);
        return item && item->visible;
    }
    // A missing item gives an empty text, so a comparison with the expected words fails instead of
    // crashing.
    QString textOf(const QString &key)
    {
        UiProbe probe(window());
        const test::ProbedItem *item = probe.find(key);
        return item && item->text ? *item->text : QString();
    }
    QRectF rectOf(const QString &key)
    {
        UiProbe probe(window());
        const test::ProbedItem *item = probe.find(key);
        return item ? item->rect : QRectF();
    }
    // Buttons are read through their label property, unlike the plain texts that textOf() takes
    // from the probe.
    QString labelOf(const QString &key)
    {
        QQuickItem *item = UiProbe(window()).item(key);
        return item ? item->property("label").toString() : QString();
    }
    QString focus() { return UiProbe(window()).focusKey(); }
    // Sends a mouse click through the window to the centre of the item, so a disabled button is
    // exercised as a user would meet it. An empty rectangle, which is also what a missing key
    // gives, stops the click.
    void click(const QString &key)
    {
        const QRectF rect = rectOf(key);
        ASSERT_FALSE(rect.isEmpty()) << key.toStdString();
        QTest::mouseClick(window(), Qt::LeftButton, {}, rect.center().toPoint());
        ui_.settle();
    }
    void keys(const char *script)
    {
        KeyScript(window()).send(QString::fromLatin1(script));
        ui_.settle();
    }
    // Continue is the sign that the dialog is there, since both its forms have the button and it
    // stays visible, though disabled, during a repair.
    bool dialogShown() { return shows(QStringLiteral("firewall-continue")); }
    // The width of the popup of the keyed frame.
    qreal popupWidth(const QString &frame, const QString &popup)
    {
        QQuickItem *item = UiProbe(window()).item(frame);
        QObject *found = item ? item->findChild<QObject *>(popup) : nullptr;
        EXPECT_TRUE(found) << popup.toStdString();
        return found ? found->property("width").toReal() : 0;
    }
    // Each picture is also a layout check: the probe's lints must be empty in the state shown. The
    // language code is part of the name, so the three runs do not overwrite one another, and the
    // path is kept for the contact sheet.
    void shot(const char *name, QStringList &shots)
    {
        ui_.settle();
        // The frame's fade and the buttons' focus motion have ended.
        QTest::qWait(0);
        ui_.settle();
        shots << test::saveScreenshot(
            window(), QStringLiteral("firewall-%1-%2").arg(QLatin1String(name), QLatin1String(language_.code)));
        const QStringList lints = UiProbe(window()).allLints();
        EXPECT_TRUE(lints.isEmpty()) << name << ": " << lints.join(QLatin1Char('\n')).toStdString();
    }
    // Opens the blocked card of a later start and confirms its repair; the
    // repair then waits for the test.
    void repairConfirmed(const char *before)
    {
        auto run = start();
        ASSERT_TRUE(waitUntil([&] { return run->done; }));
        answerLatest(statusOf(before));
        ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
        ASSERT_TRUE(shows(QStringLiteral("firewall-fix")));
        click(QStringLiteral("firewall-fix"));
        ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("firewall-fix-confirm")); }));
        click(QStringLiteral("firewall-fix-now"));
        // The fake sets its completer once the repair has been called, so a value here means that
        // the repair is running and waits for finishRepair().
        ASSERT_TRUE(waitUntil([&] { return firewall.fix != nullptr; }));
        ui_.settle();
    }
    // Ends the running repair with `result`; the status read after it
    // answers `after`.
    void finishRepair(FirewallFixResult result, const FirewallStatus &after)
    {
        firewall.fixResult = result;
        // Counted before the repair is completed, so the wait recognises the new read. Otherwise
        // answerLatest() could hit the read that opened the dialog.
        const size_t readsBefore = firewall.reads.size();
        firewall.fix->complete();
        ASSERT_TRUE(waitUntil([&] { return firewall.reads.size() == readsBefore + 1; }));
        answerLatest(after);
        // Clears the used completer. Left in place, it would end the wait for a running repair in
        // the next repairConfirmed() at once.
        firewall.fix = nullptr;
        ASSERT_TRUE(waitUntil([&] { return !shows(QStringLiteral("firewall-fixing")); }));
    }
    void closeWithContinue()
    {
        click(QStringLiteral("firewall-continue"));
        ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }));
    }

private:
    DialogLanguage language_;
    UiHarness ui_;
};

// One window per language goes through all the steps, and the order matters. The first two starts
// must leave the explanation unstored, the third stores it, and every start after that relies on
// it. A dialog left open would stop the next start from opening its own, so each step closes what
// it opened.
TEST(FirewallDialogWindow, TheExplanationTheCardsTheRepairAndItsOutcomesInEveryLanguage)
{
    QStringList shots;
    for (const DialogLanguage &language : kDialogLanguages) {
        SCOPED_TRACE(language.code);
        // Wording is compared in English alone. French and Arabic are covered by the item keys,
        // the positions and the lints taken with each screenshot.
        const bool en = language.language == AppLanguage::en;
        FirewallWindow w(language);
        EXPECT_FALSE(w.dialogShown());

        // First start: the explanation while the check runs, then no card.
        auto first = w.start();
        ASSERT_TRUE(waitUntil([&] { return w.dialogShown(); }));
        // The dialog is already up while the gate is still open: on a first start the answer comes
        // from the user and not from the status check.
        EXPECT_FALSE(first->done);
        EXPECT_TRUE(w.shows(QStringLiteral("firewall-explainer")));
        EXPECT_TRUE(w.shows(QStringLiteral("firewall-checking")));
        EXPECT_TRUE(w.shows(QStringLiteral("firewall-not-now")));
        EXPECT_FALSE(w.shows(QStringLiteral("firewall-public")));
        EXPECT_FALSE(w.shows(QStringLiteral("firewall-blocked")));
        EXPECT_EQ(w.focus(), QStringLiteral("firewall-continue"));
        EXPECT_LE(w.popupWidth(QStringLiteral("firewall-dialog"), QStringLiteral("firewall-dialog-popup")), 640);
        if (en) {
            EXPECT_EQ(w.textOf(QStringLiteral("firewall-title")), QStringLiteral("Let your phone reach this PC"));
            EXPECT_EQ(w.textOf(QStringLiteral("firewall-checking-text")), QStringLiteral("Checking Windows Firewall…"));
            EXPECT_EQ(w.textOf(QStringLiteral("firewall-explainer")),
                      QStringLiteral("Windows will ask whether Torvel Player may use your network. Choose Allow, with "
                                     "Private networks ticked. Your phone then connects over your home Wi-Fi."));
        }
        // The header's icon stands at the start side, the confirming
        // button at the end side.
        const QRectF icon = w.rectOf(QStringLiteral("firewall-icon"));
        const QRectF title = w.rectOf(QStringLiteral("firewall-title"));
        const QRectF notNow = w.rectOf(QStringLiteral("firewall-not-now"));
        const QRectF continueButton = w.rectOf(QStringLiteral("firewall-continue"));
        // From left to right the icon is left of the title, so the comparison is false and equals
        // mirrored = false. In Arabic both sides are true. The buttons below follow the same
        // pattern.
        EXPECT_EQ(icon.center().x() > title.center().x(), language.mirrored);
        EXPECT_EQ(notNow.center().x() > continueButton.center().x(), language.mirrored);
        w.shot("first-checking", shots);

        // The answer ends the progress row and adds no card, but the dialog stays open with its
        // explanation, as the gate still waits for a button.
        w.answerLatest(statusOf(kPrivateNoProblem));
        EXPECT_FALSE(w.shows(QStringLiteral("firewall-checking")));
        EXPECT_FALSE(w.shows(QStringLiteral("firewall-public")));
        EXPECT_FALSE(w.shows(QStringLiteral("firewall-blocked")));
        w.shot("first-time", shots);

        // Not now: false, nothing stored, and the explanation comes again.
        w.click(QStringLiteral("firewall-not-now"));
        ASSERT_TRUE(waitUntil([&] { return first->done; }));
        EXPECT_FALSE(first->result);
        // This is what makes the next start explain again; had the setting been written, the
        // dialog would not open at that point.
        EXPECT_FALSE(w.explained());
        EXPECT_FALSE(w.dialogShown());

        // Escape closes it the same way.
        auto again = w.start();
        ASSERT_TRUE(waitUntil([&] { return w.dialogShown(); }));
        EXPECT_TRUE(w.shows(QStringLiteral("firewall-explainer")));
        w.keys("Escape");
        ASSERT_TRUE(waitUntil([&] { return again->done; }));
        EXPECT_FALSE(again->result);
        EXPECT_FALSE(w.explained());
        // The read of this start is answered after its dialog has closed, which must have no
        // effect. It also leaves nothing open before the next start adds its own read.
        w.answerLatest(FirewallStatus::unknown());

        // Continue by its key (it has the focus): true and stored.
        auto third = w.start();
        ASSERT_TRUE(waitUntil([&] { return w.dialogShown(); }));
        w.answerLatest(statusOf(kPrivateNoProblem));
        EXPECT_EQ(w.focus(), QStringLiteral("firewall-continue"));
        w.keys("Return");
        ASSERT_TRUE(waitUntil([&] { return third->done; }));
        EXPECT_TRUE(third->result);
        // From here on every start takes the later form, in which the gate goes on without asking.
        EXPECT_TRUE(w.explained());
        EXPECT_FALSE(w.dialogShown());

        // A later start on a public network goes on at once; the dialog then
        // opens with the public card and Continue alone.
        auto later = w.start();
        // The gate ends before its read has been answered, so pairing is not held up by a slow
        // firewall check.
        ASSERT_TRUE(waitUntil([&] { return later->done; }));
        EXPECT_TRUE(later->result);
        EXPECT_FALSE(w.dialogShown());
        // Only this answer opens the dialog, on its own and after the gate has already returned
        // true.
        w.answerLatest(statusOf(kPublicNoRule));
        ASSERT_TRUE(waitUntil([&] { return w.dialogShown(); }));
        EXPECT_TRUE(w.shows(QStringLiteral("firewall-public")));
        EXPECT_FALSE(w.shows(QStringLiteral("firewall-blocked")));
        EXPECT_FALSE(w.shows(QStringLiteral("firewall-explainer")));
        EXPECT_FALSE(w.shows(QStringLiteral("firewall-not-now")));
        EXPECT_TRUE(w.shows(QStringLiteral("firewall-continue")));
        if (en) {
            EXPECT_EQ(w.textOf(QStringLiteral("firewall-title")), QStringLiteral("Your phone may not reach this PC"));
            EXPECT_EQ(w.textOf(QStringLiteral("firewall-public-title")),
                      QStringLiteral("Network is set to Public — your phone may be blocked"));
            EXPECT_EQ(w.labelOf(QStringLiteral("firewall-open-settings")), QStringLiteral("Open network settings"));
        }
        w.shot("public-card", shots);
        w.click(QStringLiteral("firewall-open-settings"));
        // Counts the calls that reached the fake, which shows that the button is wired to the
        // firewall actions.
        EXPECT_EQ(w.firewall.settingsOpened, 1);
        EXPECT_TRUE(w.dialogShown()) << "its result is not shown";

        // Another start while it is open opens nothing more.
        auto overlapping = w.start();
        ASSERT_TRUE(waitUntil([&] { return overlapping->done; }));
        // A different status from the one on display, on purpose: if the second check reached the
        // open dialog, the blocked card would appear.
        w.answerLatest(statusOf(kBlockedOnPrivate));
        EXPECT_FALSE(w.shows(QStringLiteral("firewall-blocked"))) << "the open dialog keeps its status";
        w.closeWithContinue();

        // The blocked card; Cancel of the confirmation repairs nothing.
        auto blocked = w.start();
        ASSERT_TRUE(waitUntil([&] { return blocked->done; }));
        w.answerLatest(statusOf(kBlockedOnPrivate));
        ASSERT_TRUE(waitUntil([&] { return w.dialogShown(); }));
        EXPECT_TRUE(w.shows(QStringLiteral("firewall-blocked")));
        EXPECT_TRUE(w.shows(QStringLiteral("firewall-fix")));
        if (en) {
            EXPECT_EQ(w.textOf(QStringLiteral("firewall-blocked-title")),
                      QStringLiteral("Windows Firewall is blocking Torvel Player"));
        }
        w.shot("blocked-card", shots);
        w.click(QStringLiteral("firewall-fix"));
        ASSERT_TRUE(waitUntil([&] { return w.shows(QStringLiteral("firewall-fix-confirm")); }));
        // Cancel has the focus at first, so a hasty Return changes nothing. The Return sent below
        // relies on this.
        EXPECT_EQ(w.focus(), QStringLiteral("firewall-fix-cancel"));
        EXPECT_LE(w.popupWidth(QStringLiteral("dialog-host"), QStringLiteral("dialog-popup")), 420);
        if (en) {
            EXPECT_EQ(w.textOf(QStringLiteral("firewall-fix-confirm-title")), QStringLiteral("Fix the firewall?"));
            EXPECT_EQ(w.labelOf(QStringLiteral("firewall-fix-now")), QStringLiteral("Fix now"));
        }
        ASSERT_TRUE(test::dialogShown(w.ui())) << "the confirmation has faded in";
        w.shot("fix-confirm", shots);
        w.keys("Return");
        ASSERT_TRUE(waitUntil([&] { return !w.shows(QStringLiteral("firewall-fix-confirm")); }));
        // The confirmation closed without the repair being called, and the dialog underneath is
        // still there to try again.
        EXPECT_EQ(w.firewall.fixes, 0);
        EXPECT_TRUE(w.dialogShown());
        w.closeWithContinue();

        // Confirmed and refused by Windows; while it runs nothing closes
        // the dialog and both actions are disabled.
        w.repairConfirmed(kBlockedOnPrivate);
        // Exactly one, as the cancelled confirmation before it left the count at 0.
        EXPECT_EQ(w.firewall.fixes, 1);
        EXPECT_TRUE(w.shows(QStringLiteral("firewall-fixing")));
        EXPECT_FALSE(w.shows(QStringLiteral("firewall-fix")));
        // The button has to be disabled and not hidden: dialogShown() looks for it, and the checks
        // below use that to prove that the dialog is still open.
        EXPECT_FALSE(UiProbe(w.window()).item(QStringLiteral("firewall-continue"))->isEnabled());
        if (en) {
            EXPECT_EQ(w.textOf(QStringLiteral("firewall-fixing-text")), QStringLiteral("Waiting for Windows…"));
        }
        w.keys("Escape");
        w.keys("Back");
        EXPECT_TRUE(w.dialogShown());
        // The click lands on the disabled button. Together with the two keys above, this covers
        // the ways in which a user could close the dialog.
        w.click(QStringLiteral("firewall-continue"));
        EXPECT_TRUE(w.dialogShown());
        w.shot("fixing", shots);
        // The status read after the refusal is unknown. It must not replace the known blocked
        // status, or the card and its Fix button would vanish although nothing was changed.
        w.finishRepair(FirewallFixResult::cancelled, FirewallStatus::unknown());
        EXPECT_TRUE(w.shows(QStringLiteral("firewall-fix-cancelled")));
        EXPECT_TRUE(w.shows(QStringLiteral("firewall-blocked"))) << "the status is unchanged";
        if (en) {
            EXPECT_EQ(w.textOf(QStringLiteral("firewall-fix-cancelled-text")),
                      QStringLiteral("Windows did not get permission. Nothing was changed."));
        }
        // The focus comes back some time after the repair has ended, so the condition settles the
        // window on each try instead of checking once.
        EXPECT_TRUE(waitUntil([&] {
            w.ui().settle();
            return w.focus() == QStringLiteral("firewall-continue");
        })) << "Continue takes the focus after the repair";
        w.shot("outcome-cancelled", shots);
        w.closeWithContinue();

        // The other outcomes, each in a dialog of its own.
        const std::map<QString, QString> englishOutcome = {
            {QStringLiteral("firewall-fixed-switch-network"),
             QStringLiteral("The firewall rule is fixed. Switch the network to Private so your phone can connect.")},
            {QStringLiteral("firewall-fixed"), QStringLiteral("Fixed. Your phone can connect now.")},
            {QStringLiteral("firewall-fix-failed"),
             QStringLiteral("Could not change the firewall. Allow Torvel Player in Windows Security › Firewall & "
                            "network protection › Allow an app through firewall.")},
        };
        // Each case gives the status before the repair, its result and the status after it, and
        // then the outcome and cards that must follow. The language trace from the outer loop
        // stays in force, so a failure names both.
        for (const RepairCase &o : kRepairCases) {
            SCOPED_TRACE(o.name);
            const QString key = QLatin1String(o.outcomeKey);
            w.repairConfirmed(o.before);
            w.finishRepair(o.result, statusOf(o.after));
            EXPECT_TRUE(w.shows(key));
            EXPECT_EQ(w.shows(QStringLiteral("firewall-public")), o.publicCard);
            EXPECT_EQ(w.shows(QStringLiteral("firewall-blocked")), o.blockedCard);
            // The Fix button belongs to the blocked card, so the two share one expected value.
            EXPECT_EQ(w.shows(QStringLiteral("firewall-fix")), o.blockedCard) << "Fix again while still blocked";
            if (en) {
                EXPECT_EQ(w.textOf(key + QStringLiteral("-text")), englishOutcome.at(key));
            }
            // The joined name is a temporary that lives until the call returns, so the pointer
            // taken from it is valid for as long as shot() uses it.
            w.shot(QByteArray("outcome-").append(o.name).constData(), shots);
            w.closeWithContinue();
        }

        // This state is not tied to one window, so a dialog still counted as open would keep the
        // next language's window from showing its own.
        EXPECT_FALSE(firewallDialogOpen());
        EXPECT_TRUE(w.ui().warnings().isEmpty()) << w.ui().warnings().join(QLatin1Char('\n')).toStdString();
    }
    // One sheet for all languages, written after the loop. A failed assertion in the test body
    // returns earlier, and then the single screenshots are all there is.
    test::saveContactSheet(shots, QStringLiteral("firewall-dialog-sheet"), 4);
}

} // namespace firewall_dialog_window_tests
