// The export check dialog over a real session, controller and server on a
// loopback address, on a hand-moved clock: typing, pasting, wrong numbers
// and their tries, the 120 s limit, cancelling, and answering once.

#include "ui/lan/lan_export_check_dialog.h"

#include "lan/support/lan_session_fixture.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

namespace torvel {
namespace {

using test::LanSessionFixture;

// Each test begins with a backup session already started and claimed. postExport() has to run
// before number(), wrong() or open() is used, because the first two read the id of the request it
// stores.
class LanExportCheckDialogTest : public LanSessionFixture {
protected:
    const AppLocalizations &l10n = appLocalizationsFor(AppLanguage::en);
    std::unique_ptr<LanBackupSession> session;
    LanRequestPtr request;

    void SetUp() override
    {
        makeController();
        run(controller->start(LanMode::backup));
        claim();
        session = std::make_unique<LanBackupSession>(controller.get(), clock);
    }
    void TearDown() override
    {
        // The session was given the controller's raw pointer, so it goes before the base fixture
        // takes its own parts down.
        session.reset();
        LanSessionFixture::TearDown();
    }
    void postExport()
    {
        clock->advance(11s);
        request = accepted(postWithSid("/api/backup/export", R"({"password":"secret-1"})"));
        // ASSERT macros need a function that returns void, so the request is handed over in the
        // field. A failure here leaves this helper only, not the test that called it.
        ASSERT_TRUE(request);
        ASSERT_EQ(session->stage(), LanBackupStage::exportCheck);
    }
    std::unique_ptr<LanExportCheckDialog> open()
    {
        return std::make_unique<LanExportCheckDialog>(session.get(), clock, l10n);
    }
    QString number() const { return exportCheckNumber(request->id); }
    QString wrong() const
    {
        QString w = number();
        // Moves only the first digit on by one, with 9 wrapping to 0: 4821 becomes 5821 and 9314
        // becomes 0314. The result keeps its length and can never equal the right number.
        w[0] = QChar(u'0' + (w.at(0).unicode() - u'0' + 1) % 10);
        return w;
    }
    static void typeAll(LanExportCheckDialog &d, const QString &digits)
    {
        // typeDigit() takes the value 0 to 9, not the character code, so '7' is passed as 55 - 48
        // = 7.
        for (const QChar c : digits)
            d.typeDigit(c.unicode() - u'0');
    }
};

TEST_F(LanExportCheckDialogTest, FourthDigitSubmitsWithoutAConfirmKey)
{
    postExport();
    auto dialog = open();
    QSignalSpy finished(dialog.get(), &LanExportCheckDialog::finished);
    EXPECT_EQ(dialog->title(), QStringLiteral("Send the backup to phone ") + isolateLtr(phone) + u'?');
    EXPECT_EQ(dialog->passwordLine(), u"Protected with a password");
    EXPECT_EQ(dialog->triesLine(), QString());
    EXPECT_EQ(dialog->countdownLine(), QStringLiteral("Rejects by itself in ") + isolateLtr(QStringLiteral("2:00")));
    const QString n = number();
    // Three right digits must only be held. The dialog answers on the fourth, so any check of the
    // open state has to come before it.
    typeAll(*dialog, n.left(3));
    EXPECT_EQ(dialog->digits(), n.left(3));
    EXPECT_FALSE(dialog->isClosed());
    typeAll(*dialog, n.mid(3));
    EXPECT_EQ(dialog->outcome(), LanExportCheckOutcome::sent);
    ASSERT_EQ(finished.count(), 1);
    // Later keys and session changes do nothing.
    dialog->typeDigit(1);
    dialog->cancel();
    // Passes the whole time limit, so a countdown still running after the answer would show up as
    // a second finished signal.
    clock->advance(120s);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(dialog->outcome(), LanExportCheckOutcome::sent);
}

TEST_F(LanExportCheckDialogTest, SixPastedDigitsKeepTheFirstFour)
{
    postExport();
    auto dialog = open();
    // For the number 4821 the paste is 482199. Only keeping the first four digits gives a match;
    // keeping the last four would submit 2199.
    dialog->setDigits(number() + QStringLiteral("99"));
    EXPECT_EQ(dialog->outcome(), LanExportCheckOutcome::sent);
}

TEST_F(LanExportCheckDialogTest, WrongNumberClearsTheDotsAndCountsTheTriesDownToBlocked)
{
    postExport();
    auto dialog = open();
    typeAll(*dialog, wrong());
    EXPECT_FALSE(dialog->isClosed());
    EXPECT_EQ(dialog->digits(), QString());
    EXPECT_EQ(dialog->wrongCount(), 1);
    EXPECT_EQ(dialog->triesLine(), QStringLiteral("That number does not match. ") + isolateLtr(QStringLiteral("2")) +
                                       QStringLiteral(" tries left."));
    // The same wrong number is sent again and still costs a try. Of three tries this leaves 3 - 2
    // = 1, which also switches the text to the singular.
    dialog->setDigits(wrong());
    EXPECT_EQ(dialog->triesLine(), u"That number does not match. 1 try left.");
    dialog->setDigits(wrong());
    EXPECT_EQ(dialog->outcome(), LanExportCheckOutcome::blocked);
    EXPECT_EQ(request->state, LanRequestState::rejected);
}

TEST_F(LanExportCheckDialogTest, OpenedAfterAnEarlierWrongTryShowsTheTriesLeftAtOnce)
{
    postExport();
    {
        // The first dialog lives only in this block, so it is gone before the second request is
        // posted.
        auto first = open();
        first->setDigits(wrong());
        first->cancel();
        EXPECT_EQ(first->outcome(), LanExportCheckOutcome::rejected);
    }
    EXPECT_EQ(request->state, LanRequestState::rejected);
    // postExport() adds 11 s of its own, so the two requests are posted 169 + 11 = 180 s apart.
    clock->advance(180s - 11s);
    postExport();
    auto dialog = open();
    // The second request has not had a wrong number yet, but the earlier try still counts: 3 - 1 =
    // 2. The count therefore outlives both the dialog and the request.
    EXPECT_EQ(dialog->shownTries(), 2);
    EXPECT_EQ(dialog->triesLine(), QStringLiteral("That number does not match. ") + isolateLtr(QStringLiteral("2")) +
                                       QStringLiteral(" tries left."));
}

TEST_F(LanExportCheckDialogTest, AfterTwoMinutesTheRequestIsRefusedAndTheClockStopsAtZero)
{
    postExport();
    auto dialog = open();
    clock->advance(60s);
    EXPECT_EQ(dialog->countdownLine(), QStringLiteral("Rejects by itself in ") + isolateLtr(QStringLiteral("1:00")));
    clock->advance(60s);
    EXPECT_EQ(dialog->outcome(), LanExportCheckOutcome::timedOut);
    EXPECT_EQ(request->state, LanRequestState::rejected);
    // The ticks stop with the answer: the line never goes below zero.
    const QString last = dialog->countdownLine();
    clock->advance(10s);
    EXPECT_EQ(dialog->countdownLine(), last);
    // The bounds allow for a last tick that landed on zero as well as for an answer that came with
    // up to one second still shown.
    EXPECT_GE(dialog->remainingMs(), 0);
    EXPECT_LE(dialog->remainingMs(), 1000);
}

TEST_F(LanExportCheckDialogTest, CancelRefusesAndARequestThatWentAwayCloses)
{
    postExport();
    auto dialog = open();
    dialog->cancel();
    EXPECT_EQ(dialog->outcome(), LanExportCheckOutcome::rejected);
    EXPECT_EQ(request->state, LanRequestState::rejected);

    // This replaces the request field, so number() and the state checks now speak of the second
    // request.
    postExport();
    auto other = open();
    // Calls the session's own reset(), not that of the unique_ptr. The session object stays alive
    // while the dialog hears that its request is gone, and the outcome is closed because nobody
    // answered.
    session->reset();
    EXPECT_EQ(other->outcome(), LanExportCheckOutcome::closed);
}

TEST_F(LanExportCheckDialogTest, KeysTypeRemoveAndCancel)
{
    postExport();
    auto dialog = open();
    const QString n = number();
    // Qt numbers Key_0 to Key_9 in a row, so adding the digit's value gives its key.
    const int first = Qt::Key_0 + (n.at(0).unicode() - u'0');
    EXPECT_TRUE(dialog->handleKey(first, Qt::KeypadModifier, false)) << "the numeric pad types too";
    EXPECT_TRUE(dialog->handleKey(Qt::Key_5, Qt::NoModifier, true));
    EXPECT_EQ(dialog->digitCount(), 2);
    EXPECT_TRUE(dialog->handleKey(Qt::Key_Backspace, Qt::NoModifier, false));
    EXPECT_EQ(dialog->digits(), n.left(1));
    EXPECT_FALSE(dialog->handleKey(Qt::Key_Down, Qt::NoModifier, false)) << "focus moves on normally";
    // A true result means the key was used up. With Ctrl held a digit is left to others, so
    // shortcuts are not taken for typing.
    EXPECT_FALSE(dialog->handleKey(Qt::Key_5, Qt::ControlModifier, false));
    EXPECT_TRUE(dialog->handleKey(Qt::Key_Escape, Qt::NoModifier, false));
    EXPECT_EQ(dialog->outcome(), LanExportCheckOutcome::rejected);
    EXPECT_EQ(request->state, LanRequestState::rejected);
}

} // namespace
} // namespace torvel
