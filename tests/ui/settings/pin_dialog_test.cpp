// The PIN prompt's state over the real parental service (a real database
// file and settings store, a hand-moved clock) and a hand-moved ticker:
// titles and notices, typing, the check's four results, the lockout
// countdown, keys, and a check that fails.

#include "ui/settings/pin_dialog_page.h"

#include "frame/credential_crypto.h"
#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n_bridge.h"

#include "frame/support/memory_settings_table.h"
#include "frame/support/settings_db_fixture.h"
#include "support/manual_timer_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

using namespace std::chrono_literals;
using test::ManualTimerClock;
using test::runTask;
using test::waitUntil;

const AppLocalizations &en() { return appLocalizationsFor(AppLanguage::en); }
const AppLocalizations &fr() { return appLocalizationsFor(AppLanguage::fr); }
const AppLocalizations &ar() { return appLocalizationsFor(AppLanguage::ar); }

// Wraps text in U+2066 (left-to-right isolate) and U+2069 (pop directional isolate), the invisible
// marks the notices put round a number or a time so that it keeps its order inside Arabic text.
// Expected strings need them too, because QString equality compares them like any other character.
QString ltr(const QString &s) { return QChar(0x2066) + s + QChar(0x2069); }

TEST(PinPromptTexts, TitlesAndMessagesFollowThePurpose)
{
    // The name counts for openCategory alone: "News" is set between U+2068 (first strong isolate)
    // and U+2069, and an empty name falls back to "Unlock this category". The parentalSettings row
    // passes "News" as well, to show that its title leaves the name out.
    const struct {
        PinPurpose purpose;
        const char *name;
        QString title;
        const char *message;
    } rows[] = {
        {PinPurpose::openCategory, "News", QStringLiteral("Unlock ") + QChar(0x2068) + "News" + QChar(0x2069),
         "Enter your parental PIN to open it. It stays open until you leave the app."},
        {PinPurpose::openCategory, "", QStringLiteral("Unlock this category"),
         "Enter your parental PIN to open it. It stays open until you leave the app."},
        {PinPurpose::parentalSettings, "News", QStringLiteral("Enter your PIN"),
         "Confirm it's you to change parental settings."},
        {PinPurpose::changeLocks, "", QStringLiteral("Enter your PIN"), "Confirm it's you to change category locks."},
        {PinPurpose::restoreBackup, "", QStringLiteral("Enter your PIN"),
         "Restoring a backup replaces your data. Confirm with your PIN."},
        {PinPurpose::disableParental, "", QStringLiteral("Enter your PIN"),
         "Confirm with your PIN to turn parental control off."},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(pinPromptTitle(en(), row.purpose, QString::fromUtf8(row.name)), row.title);
        EXPECT_EQ(pinPromptMessage(en(), row.purpose), QString::fromUtf8(row.message));
    }
}

TEST(PinPromptTexts, TheNoticeShowsTheFirstMatchingRowInEachLanguage)
{
    const QString wait30 = ltr(QStringLiteral("0:30"));
    // A row sets just the inputs it is about; the rest keep their defaults. Row one sets checking,
    // lockout and tries together and expects "Checking…", so checking wins; row two shows that
    // lockout wins over the wrong-PIN text. 61500ms reads 1:01, since the half second is dropped
    // and not rounded up. One try left has its own wording without isolates, Arabic changes the
    // noun between two and three, and zero tries left gives no notice.
    const struct {
        const AppLocalizations *l10n;
        PinNoticeInputs inputs;
        PinNotice notice;
    } rows[] = {
        {&en(), {.checking = true, .lockedOut = true, .triesLeft = 2}, {QStringLiteral("Checking…"), "", true}},
        {&en(),
         {.lockedOut = true, .remaining = 30s, .triesLeft = 2},
         {QStringLiteral("Too many tries. Try again in ") + wait30, "timer", false}},
        {&en(),
         {.lockedOut = true, .remaining = 61500ms},
         {QStringLiteral("Too many tries. Try again in ") + ltr("1:01"), "timer", false}},
        {&en(), {.triesLeft = 1}, {QStringLiteral("Wrong PIN. 1 try left before a short wait."), "error", false}},
        {&en(),
         {.triesLeft = 4},
         {QStringLiteral("Wrong PIN. ") + ltr("4") + " tries left before a short wait.", "error", false}},
        {&fr(),
         {.triesLeft = 1},
         {QStringLiteral("Code incorrect. 1 essai restant avant une courte attente."), "error", false}},
        {&fr(),
         {.triesLeft = 3},
         {QStringLiteral("Code incorrect. ") + ltr("3") + " essais restants avant une courte attente.", "error",
          false}},
        {&ar(),
         {.triesLeft = 1},
         {QStringLiteral("رمز PIN غير صحيح. بقيت محاولة واحدة قبل انتظار قصير."), "error", false}},
        {&ar(),
         {.triesLeft = 2},
         {QStringLiteral("رمز PIN غير صحيح. بقيت ") + ltr("2") + " محاولتان قبل انتظار قصير.", "error", false}},
        {&ar(),
         {.triesLeft = 3},
         {QStringLiteral("رمز PIN غير صحيح. بقيت ") + ltr("3") + " محاولات قبل انتظار قصير.", "error", false}},
        {&en(),
         {.checkFailed = true},
         {QStringLiteral("We could not load this. Check your connection and try again."), "error", false}},
        {&en(), {}, {}},
        {&en(), {.triesLeft = 0}, {}},
    };
    for (const auto &row : rows) {
        const PinNotice notice = pinNoticeFor(*row.l10n, row.inputs);
        EXPECT_EQ(notice.text, row.notice.text);
        EXPECT_EQ(notice.icon, row.notice.icon) << notice.text.toStdString();
        EXPECT_EQ(notice.busy, row.notice.busy) << notice.text.toStdString();
    }
}

// Cheap hashes: the lowest iteration count the stored form admits.
std::shared_ptr<const PinHasher> quickPinHasher() { return std::make_shared<const PinHasher>(1000, secureRandomBytes); }

// Drives one PinDialogPage without a window. A test starts the service, calls open(), types
// through the entry or handleKey(), and reads the outcome from closes, focusRequests and the
// page's getters. The service tells the time from nowMs while the page is given ticker as its
// clock, so a lockout runs down only when a test moves them; wait() keeps the two in step.
class PinDialogTest : public test::SettingsDbFixture {
protected:
    // In milliseconds. The lambda in startService() reads this member at each call, so adding to
    // it moves the service's clock at once.
    qint64 nowMs = 1'700'000'000'000;
    std::shared_ptr<ManualTimerClock> ticker = std::make_shared<ManualTimerClock>();
    std::shared_ptr<ParentalController> parental;
    // Calls the page wants made after a frame. Nothing is drawn here, so they stay queued until
    // runFrames() makes them.
    std::vector<std::function<void()>> frames;
    // The answers given through the close service, in order. Comparing the whole vector also
    // proves that the page answered just once.
    std::vector<bool> closes;
    // Keypad indices the page asked to have focused: 4 is the 5 key and 11 is Cancel.
    std::vector<int> focusRequests;
    std::unique_ptr<PinDialogPage> dialog;

    // The page gets a pointer to this. Members are destroyed in reverse order, so this one,
    // declared last, would go before the page if TearDown() did not reset the page first.
    L10nTexts texts{AppLanguage::en, nullptr};

    void TearDown() override
    {
        // The page goes first: its services hold a second shared pointer to the service, so
        // resetting parental alone would not release it. Both are then gone before the base
        // fixture's store and database, on which the service was built.
        dialog.reset();
        parental.reset();
    }

    void startService(SettingsStore &settings)
    {
        // Both callbacks answer false, so a question the service asks on its own is refused and
        // opens no page. The last argument turns nowMs into the microseconds utcFromMicros takes.
        parental = std::make_shared<ParentalController>(
            settings, *db, quickPinHasher(),
            [](PinPurpose, std::optional<qint64>) -> QCoro::Task<bool> { co_return false; },
            []() -> QCoro::Task<bool> { co_return false; }, [this] { return utcFromMicros(nowMs * 1000); });
        // Either outcome of the load ends the wait, so returning from here does not by itself mean
        // that the settings were read.
        ASSERT_TRUE(waitUntil([&] { return parental->isLoaded() || parental->loadFailed(); }));
    }
    void startServiceWithPin(SettingsStore &settings)
    {
        startService(settings);
        // Setting the PIN runs to its end before a page can open. A page that finds no stored PIN
        // closes with true at once and would leave nothing to test.
        runTask(parental->setPin(QStringLiteral("1234")));
    }
    void open(PinPurpose purpose = PinPurpose::parentalSettings, std::optional<qint64> categoryId = std::nullopt)
    {
        PinDialogServices services;
        services.parental = parental;
        services.clock = ticker;
        services.close = [this](bool accepted) { closes.push_back(accepted); };
        services.afterFrame = [this](std::function<void()> call) { frames.push_back(std::move(call)); };
        dialog = std::make_unique<PinDialogPage>(purpose, categoryId, std::move(services));
        dialog->setTexts(&texts);
        // Connected before runFrames(), because the first focus request comes from a call the page
        // queued for after the frame. A test that expects {11} straight after open() depends on
        // this order.
        QObject::connect(dialog.get(), &PinDialogPage::focusKeyRequested,
                         [this](int i) { focusRequests.push_back(i); });
        runFrames();
    }
    void runFrames()
    {
        // The queue is moved out before the loop, so a call that asks for a further frame appends
        // to frames and not to the vector being walked; it then waits for the next runFrames().
        // The clear() puts the moved-from vector into a known empty state.
        auto due = std::move(frames);
        frames.clear();
        for (auto &f : due)
            f();
    }
    // Types the digits one by one and waits for a check they start.
    void type(const char *digits)
    {
        for (const char *c = digits; *c; ++c)
            dialog->entry()->typeDigit(QString(QChar(*c)));
        // The fourth digit starts the check by itself; there is no confirm key. With fewer digits
        // nothing is being checked and the wait ends at once.
        ASSERT_TRUE(waitUntil([&] { return !dialog->checking(); }));
    }
    // Both clocks move on together, the ticker a second at a time.
    void wait(std::chrono::seconds by)
    {
        for (auto s = 0s; s < by; ++s) {
            // The service's time moves before the tick, so whatever the tick recomputes already
            // sees the new second. In the other order the countdown could lag by one.
            nowMs += 1000;
            ticker->advance(1s);
        }
    }
};

TEST_F(PinDialogTest, WrongPinsCountDownThenTheLockoutCountsDownToTheKeys)
{
    startServiceWithPin(store);
    open();
    // Five wrong PINs lead to the lockout, and this loop uses up four. The expected error
    // generation, 5 - left, runs 1, 2, 3, 4: it goes up by one for each wrong answer, while the
    // holder is emptied for the next try.
    for (int left : {4, 3, 2, 1}) {
        type("9999");
        EXPECT_EQ(dialog->noticeText(), left == 1 ? QStringLiteral("Wrong PIN. 1 try left before a short wait.")
                                                  : QStringLiteral("Wrong PIN. ") + ltr(QString::number(left)) +
                                                        " tries left before a short wait.");
        EXPECT_EQ(dialog->triesLeft(), left);
        EXPECT_EQ(dialog->entry()->errorGeneration(), 5 - left);
        EXPECT_EQ(dialog->entry()->digitCount(), 0);
        EXPECT_FALSE(dialog->lockout()->lockedOut());
    }
    // The fifth wrong PIN takes the last try and starts a lockout of 30 seconds.
    type("9999");
    EXPECT_TRUE(dialog->lockout()->lockedOut());
    EXPECT_EQ(dialog->noticeText(), QStringLiteral("Too many tries. Try again in ") + ltr("0:30"));
    EXPECT_FALSE(dialog->entry()->digitsEnabled());
    EXPECT_EQ(dialog->lockout()->remaining(), 30s);
    // Cancel is the key that still works during a lockout, so the focus moves there and is not
    // left on a disabled digit.
    EXPECT_EQ(focusRequests, std::vector<int>{11});
    // Typed straight into the entry, past the keypad, which shows that the entry itself refuses
    // digits.
    dialog->entry()->typeDigit(QStringLiteral("1"));
    EXPECT_EQ(dialog->entry()->digitCount(), 0) << "no digits while locked out";

    wait(12s);
    // 30 seconds less the 12 just waited; the remaining 18 are waited next, to land exactly on
    // zero.
    EXPECT_EQ(dialog->lockout()->remaining(), 18s);
    EXPECT_EQ(dialog->noticeText(), QStringLiteral("Too many tries. Try again in ") + ltr("0:18"));
    wait(18s);
    EXPECT_FALSE(dialog->lockout()->lockedOut());
    EXPECT_EQ(dialog->lockout()->remaining(), 0s);
    // The vector keeps its history: Cancel when the lockout began, then index 4, the 5 key, when
    // it ended.
    EXPECT_EQ(focusRequests, (std::vector<int>{11, 4}));
    EXPECT_EQ(ticker->activeTimers(), 0) << "the ticker runs only while locked out";

    type("1234");
    EXPECT_EQ(closes, std::vector<bool>{true});
}

TEST_F(PinDialogTest, OpenedDuringALockoutShowsTheCountdownAtOnce)
{
    startServiceWithPin(store);
    // The wrong PINs go to the service before a page exists. The count and the lockout therefore
    // belong to the service, and closing and reopening the page does not reset them.
    for (int i = 0; i < 5; ++i)
        runTask(parental->verifyPinQueued(QStringLiteral("0000"), std::nullopt, PinPurpose::parentalSettings));
    // Ten of the 30 seconds pass on the service's clock alone, with the ticker left still. The
    // page must get its 20 seconds from the service and not start a fresh countdown.
    nowMs += 10'000;
    open(PinPurpose::openCategory, 7);
    EXPECT_TRUE(dialog->lockout()->lockedOut());
    EXPECT_EQ(dialog->lockout()->remaining(), 20s);
    EXPECT_EQ(focusRequests, std::vector<int>{11});
    EXPECT_EQ(dialog->title(), QStringLiteral("Unlock this category")) << "no name was remembered for 7";
    EXPECT_EQ(dialog->noticeIcon(), QStringLiteral("timer"));
}

TEST_F(PinDialogTest, WithoutAStoredPinThePageClosesWithTrueAtOnce)
{
    startService(store);
    open();
    // No key was typed: the answer is already there when open() returns.
    EXPECT_EQ(closes, std::vector<bool>{true});
    EXPECT_TRUE(dialog->closed());
}

TEST_F(PinDialogTest, TheHolderKeepsFourDigitsAndAFifthIsIgnored)
{
    startServiceWithPin(store);
    open();
    type("12");
    // "12" loses its 2, leaving one digit. Of the two removals that follow, the first takes the 1
    // and the second meets an empty holder.
    dialog->entry()->removeDigit();
    EXPECT_EQ(dialog->entry()->digitCount(), 1);
    dialog->entry()->removeDigit();
    dialog->entry()->removeDigit();
    EXPECT_EQ(dialog->entry()->digitCount(), 0) << "Delete on an empty holder does nothing";
    dialog->entry()->typeDigit(QStringLiteral("x"));
    EXPECT_EQ(dialog->entry()->digitCount(), 0);
    // A longer text is cut to its first four characters, which are checked.
    dialog->entry()->setDigits(QStringLiteral("123456"));
    // Reaching four digits starts the check within the same call, so it shows before the event
    // loop has run.
    EXPECT_TRUE(dialog->checking());
    EXPECT_EQ(dialog->entry()->digitCount(), 4);
    dialog->entry()->typeDigit(QStringLiteral("7"));
    EXPECT_EQ(dialog->entry()->digitCount(), 4) << "a fifth digit is ignored";
    ASSERT_TRUE(waitUntil([&] { return !closes.empty(); }));
    // The text was cut to 1234, the stored PIN, so the check accepts it.
    EXPECT_EQ(closes, std::vector<bool>{true});
}

TEST_F(PinDialogTest, EscapeWhileCheckingClosesWithFalseAndTheLateAnswerChangesNothing)
{
    startServiceWithPin(store);
    open();
    // Typed directly and not through type(), which would wait for the check to end; this test
    // needs it still running.
    for (const char *d : {"1", "2", "3", "4"})
        dialog->entry()->typeDigit(QString::fromLatin1(d));
    ASSERT_TRUE(dialog->checking());
    EXPECT_TRUE(dialog->handleKey(Qt::Key_Escape, 0, false));
    // A closed page still takes the key, so it goes no further, but it types nothing. The four
    // digits of the running check are gone from the holder as well.
    EXPECT_TRUE(dialog->handleKey(Qt::Key_5, 0, false));
    EXPECT_EQ(dialog->entry()->digitCount(), 0);
    // Let the check end: it accepted the PIN, yet the page already answered.
    runTask(parental->verifyPinQueued(QStringLiteral("0000"), std::nullopt, PinPurpose::changeLocks));
    EXPECT_EQ(closes, std::vector<bool>{false});
    EXPECT_TRUE(dialog->handleBack());
    EXPECT_EQ(closes, std::vector<bool>{false}) << "only the first close counts";
}

TEST_F(PinDialogTest, TheDigitKeysOfBothSetsAndTheRemovalKeysAreTaken)
{
    startServiceWithPin(store);
    open();
    // The rows share one page, so count is a running total and their order matters. The holder
    // goes 1, 12, 123, then 12 and 1 after the two removals, stays at 1 for the refused keys, and
    // ends as 15. Arrows and Return are refused because the keypad needs them to move and press.
    // The keypad modifier does not stop a digit, while Control does.
    const struct {
        int key;
        int modifiers;
        bool taken;
        int count;
    } rows[] = {
        {Qt::Key_1, 0, true, 1},
        {Qt::Key_2, Qt::KeypadModifier, true, 2},
        {0x0663, 0, true, 3}, // Arabic-Indic three
        {Qt::Key_Backspace, 0, true, 2},
        {Qt::Key_Delete, 0, true, 1},
        {Qt::Key_A, 0, false, 1},
        {Qt::Key_Left, 0, false, 1},
        {Qt::Key_Return, 0, false, 1},
        {Qt::Key_3, Qt::ControlModifier, false, 1},
        {0x06F5, 0, true, 2}, // Extended Arabic-Indic five
    };
    for (const auto &row : rows) {
        EXPECT_EQ(dialog->handleKey(row.key, row.modifiers, false), row.taken) << row.key;
        EXPECT_EQ(dialog->entry()->digitCount(), row.count) << row.key;
    }
    EXPECT_TRUE(dialog->handleKey(Qt::Key_3, 0, true)) << "a repeat types too";
    // The rows left 15 in the holder and the repeated 3 made it 153, so this 4 completes 1534 and
    // starts the check.
    EXPECT_TRUE(dialog->handleKey(Qt::Key_4, 0, false));
    ASSERT_TRUE(waitUntil([&] { return !dialog->checking(); }));
    EXPECT_EQ(dialog->triesLeft(), 4) << "1534 is checked as ASCII digits, and is wrong";
}

TEST_F(PinDialogTest, AFailingCheckShowsTheLoadErrorAndTheNextTryWorks)
{
    // The test keeps its own pointer to the table so that it can switch failing writes on and off
    // while the store is in use.
    auto table = std::make_shared<test::MemorySettingsTable>();
    SettingsStore settings(table);
    runTask(settings.load());
    startServiceWithPin(settings);
    open();
    // Set once the PIN is stored, since storing it is a write too. A check also writes to the
    // settings, so failing writes are enough to make it fail.
    table->failWrites = true;
    type("9999");
    // After the failure the page is ready again: no check running, an empty holder, digits enabled
    // and no answer given.
    EXPECT_FALSE(dialog->checking());
    EXPECT_EQ(dialog->entry()->digitCount(), 0);
    EXPECT_TRUE(dialog->entry()->digitsEnabled());
    EXPECT_TRUE(closes.empty());
    EXPECT_EQ(dialog->noticeText(), QStringLiteral("We could not load this. Check your connection and try again."));
    EXPECT_EQ(dialog->noticeIcon(), QStringLiteral("error"));
    table->failWrites = false;
    type("1234");
    EXPECT_EQ(closes, std::vector<bool>{true});
}

} // namespace
} // namespace torvel
