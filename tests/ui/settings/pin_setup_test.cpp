// The new-PIN page's rules without a window: the easy-PIN list, the tickets
// that carry an opener's save action, and the steps over a recording save
// action (saves that succeed, fail or stay pending).

#include "ui/settings/pin_setup.h"

#include "frame/async/async_completer.h"
#include "support/run_task.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <stdexcept>

namespace torvel {
namespace {

using test::waitUntil;

TEST(PinSetupRules, TheEighteenEasyPins)
{
    // Two families are weak: eight rising runs, starting at 0 to 7 with the last wrapping from 9
    // to 0 (7890), and ten PINs of one repeated digit, so 8 + 10 = 18.
    const char *weak[] = {"0123", "1234", "2345", "3456", "4567", "5678", "6789", "7890", "0000",
                          "1111", "2222", "3333", "4444", "5555", "6666", "7777", "8888", "9999"};
    for (const char *pin : weak)
        EXPECT_TRUE(isWeakPin(QString::fromLatin1(pin))) << pin;
    // Near misses that must pass as not weak: falling runs, a run that wraps past 0 (8901), pairs,
    // a keypad column, and strings that are not four digits long, the empty one included.
    for (const char *pin : {"9876", "1357", "2580", "8901", "3210", "0987", "1122", "123", "12345", ""})
        EXPECT_FALSE(isWeakPin(QString::fromLatin1(pin))) << pin;
    int count = 0;
    // Every four-digit PIN is tried, padded with zeros so that 123 becomes "0123". With the list
    // above, a total of 18 proves that no other PIN is called weak.
    for (int n = 0; n < 10000; ++n)
        count += isWeakPin(QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'))) ? 1 : 0;
    EXPECT_EQ(count, 18);
}

TEST(PinSetupRules, ATicketGivesItsActionToOnePageOnce)
{
    PinSetupTickets tickets;
    int ran = 0;
    // The closure refers to the local counter, so it may only run while this test's frame is
    // alive. Adding it does not run it.
    const quint64 first = tickets.add([&](QString) -> QCoro::Task<void> {
        ++ran;
        co_return;
    });
    const quint64 second = tickets.add([](QString) -> QCoro::Task<void> { co_return; });
    EXPECT_NE(first, second);
    EXPECT_EQ(pinSetupLocation(first), QStringLiteral("/parental/setup?ticket=%1").arg(first));
    // This relies on 99 being neither of the two tickets handed out above.
    EXPECT_FALSE(tickets.claim(99)) << "a ticket nobody gave";
    auto action = tickets.claim(first);
    ASSERT_TRUE(action);
    EXPECT_FALSE(tickets.claim(first)) << "a second page with the same ticket";
    // A coroutine lambda reads its captures through the closure object, so the claimed action has
    // to stay alive until its task has ended.
    test::runTask((*action)(QStringLiteral("2580")));
    EXPECT_EQ(ran, 1);
    // A ticket that was never claimed can also be withdrawn; from then on it is neither live nor
    // claimable.
    tickets.remove(second);
    EXPECT_FALSE(tickets.isLive(second));
    EXPECT_FALSE(tickets.claim(second));
}

// A save action that records the PINs it got and fails, holds or succeeds.
struct RecordingSave {
    // Filled before the hold and the failure are looked at, so a save that fails or is still
    // pending is listed too.
    QStringList pins;
    bool fail = false;
    CompleterPtr hold;
    PinSaveAction action()
    {
        // The switches are read when a save runs, not when the action is made, so a test can
        // change them between two saves. The closure points at this object, which must neither
        // move nor die before the page.
        return [this](QString pin) -> QCoro::Task<void> {
            pins << pin;
            if (hold) {
                // The coroutine keeps its own copy, so a change to the member during the wait does
                // not alter what this save waits for.
                const CompleterPtr held = hold;
                co_await awaitCompleter(held);
            }
            if (fail)
                throw std::runtime_error("no room");
        };
    }
};

// The page is declared last and therefore destroyed first, while the recorder and the result its
// callbacks write to still exist.
struct SetupFixture {
    RecordingSave save;
    // Empty until the page closes, which tells "not closed" from "closed with false". A later
    // close would overwrite the value.
    std::optional<bool> closedWith;
    std::unique_ptr<PinSetupPage> state;
    SetupFixture()
    {
        state = std::make_unique<PinSetupPage>(PinSetupServices{
            .save = save.action(), .close = [this](bool saved) { closedWith = saved; }, .onScreen = {}});
    }
    void type(const char *digits)
    {
        // Digits go in one by one, so an eight-digit string fills both entries: "78907890" enters
        // 7890 and then repeats it.
        for (const char *c = digits; *c; ++c)
            state->entry()->typeDigit(QString(QChar::fromLatin1(*c)));
    }
};

TEST(PinSetupSteps, TheSecondEntryDecidesBetweenSaveWarningAndMismatch)
{
    const struct {
        const char *first;
        const char *second;
        // Compared only for rows that save nothing; a row that saves is checked by its close
        // instead.
        int step;
        bool weak;
        bool mismatch;
        QStringList saved;
    } rows[] = {
        {"9876", "9876", 2, false, false, {"9876"}},
        {"1234", "1234", 2, true, false, {}},
        {"0000", "0000", 2, true, false, {}},
        {"1357", "1358", 1, false, true, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.first) + " " + row.second);
        SetupFixture f;
        f.type(row.first);
        // The fourth digit alone moves the page on, with an empty entry for the repeat.
        EXPECT_EQ(f.state->step()->number(), 2);
        EXPECT_EQ(f.state->entry()->digitCount(), 0);
        f.type(row.second);
        // Rows that end in a warning or a mismatch start no save, so the wait ends at once for
        // them.
        ASSERT_TRUE(waitUntil([&] { return !f.state->saving() || f.state->closed(); }));
        EXPECT_EQ(f.save.pins, row.saved);
        EXPECT_EQ(f.state->weakWarning(), row.weak);
        EXPECT_EQ(f.state->step()->mismatch(), row.mismatch);
        // Each row has a fresh page, so a single mismatch gives exactly 1.
        EXPECT_EQ(f.state->entry()->errorGeneration(), row.mismatch ? 1 : 0);
        if (row.saved.isEmpty()) {
            EXPECT_EQ(f.state->step()->number(), row.step);
            EXPECT_FALSE(f.closedWith);
        } else {
            EXPECT_EQ(f.closedWith, true);
        }
    }
}

TEST(PinSetupSteps, TheWarningBlocksTheDigitsUntilAChoice)
{
    SetupFixture keep;
    keep.type("78907890");
    ASSERT_TRUE(keep.state->weakWarning());
    EXPECT_FALSE(keep.state->entry()->digitsEnabled());
    keep.type("1");
    EXPECT_TRUE(keep.state->handleKey(Qt::Key_2, 0, false)) << "taken, and nothing typed";
    EXPECT_EQ(keep.state->entry()->digitCount(), 0);
    // Accepting the warning saves the PIN already entered twice; nothing has to be typed again.
    keep.state->keepIt();
    ASSERT_TRUE(waitUntil([&] { return keep.closedWith.has_value(); }));
    EXPECT_EQ(keep.save.pins, QStringList{QStringLiteral("7890")});
    EXPECT_TRUE(*keep.closedWith);

    SetupFixture other;
    other.type("55555555");
    other.state->chooseAnother();
    EXPECT_FALSE(other.state->weakWarning());
    EXPECT_EQ(other.state->step()->number(), 1);
    other.type("2580");
    EXPECT_EQ(other.state->step()->number(), 2) << "the first PIN was forgotten";
    other.type("2580");
    ASSERT_TRUE(waitUntil([&] { return other.closedWith.has_value(); }));
    EXPECT_EQ(other.save.pins, QStringList{QStringLiteral("2580")});
}

TEST(PinSetupSteps, AFailedSaveKeepsTheDigitsAndRetypingRetries)
{
    SetupFixture f;
    f.save.fail = true;
    f.type("13571357");
    ASSERT_TRUE(waitUntil([&] { return f.state->saveFailed(); }));
    EXPECT_FALSE(f.state->saving());
    EXPECT_EQ(f.state->entry()->digitCount(), 4);
    EXPECT_FALSE(f.closedWith);
    f.save.fail = false;
    // Going from four digits to three makes the entry incomplete, so the next digit completes it
    // again and starts the second save.
    EXPECT_TRUE(f.state->handleKey(Qt::Key_Backspace, 0, false));
    EXPECT_EQ(f.state->entry()->digitCount(), 3);
    // An Arabic-Indic seven reaches the save action as an ASCII one.
    f.state->entry()->typeDigit(QString(QChar(0x0667)));
    ASSERT_TRUE(waitUntil([&] { return f.closedWith.has_value(); }));
    // Both tries are listed, because the recorder notes the PIN before it throws.
    EXPECT_EQ(f.save.pins, (QStringList{QStringLiteral("1357"), QStringLiteral("1357")}));
    EXPECT_TRUE(*f.closedWith);
}

TEST(PinSetupSteps, EscapeAndBackCloseWithFalseOnceFromAnyState)
{
    // The four states are an untouched page, a half-typed PIN, the easy-PIN warning and a save
    // still pending.
    for (int state = 0; state < 4; ++state) {
        SCOPED_TRACE(state);
        SetupFixture f;
        if (state == 1)
            f.type("13");
        if (state == 2)
            f.type("12341234");
        if (state == 3) {
            // Set before typing, since the eighth digit starts the save and the action looks at
            // the hold then.
            f.save.hold = makeCompleter();
            f.type("24682468");
            ASSERT_TRUE(f.state->saving());
            EXPECT_TRUE(f.state->handleKey(Qt::Key_5, 0, false));
        }
        EXPECT_EQ(f.state->handleKey(Qt::Key_A, 0, false), false) << "other keys pass on";
        // Escape closes states 0 and 2, going back closes 1 and 3.
        if (state % 2 == 0)
            EXPECT_TRUE(f.state->handleKey(Qt::Key_Escape, 0, false));
        else
            EXPECT_TRUE(f.state->handleBack());
        EXPECT_EQ(f.closedWith, false);
        f.state->handleBack();
        EXPECT_EQ(f.closedWith, false);
        if (f.save.hold) {
            // The held save now ends with success, which would turn the result to true if the page
            // still listened. The event rounds give it time to resume.
            f.save.hold->complete();
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            EXPECT_EQ(f.closedWith, false) << "a save ending after the close changes nothing";
        }
    }
}

TEST(PinSetupSteps, WithoutASaveActionThePageClosesWithFalseAtOnce)
{
    // Declared before the page, because the close callback already writes to it during
    // construction.
    std::optional<bool> closedWith;
    PinSetupPage state(PinSetupServices{.save = {}, .close = [&](bool saved) { closedWith = saved; }, .onScreen = {}});
    EXPECT_EQ(closedWith, false);
    EXPECT_TRUE(state.closed());
}

} // namespace
} // namespace torvel
