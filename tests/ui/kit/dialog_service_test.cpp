// Dialogs and snackbars as requests to the container's services: the
// confirmation's answers, a fake service answering C++ callers, the choice
// picker, the sort menu's rows, the busy guard, the snackbar's turns and the
// code dots' shake.

#include "ui/kit/dialog_service.h"

#include "frame/l10n/app_localizations.h"
#include "support/run_task.h"
#include "ui/kit/code_dots.h"
#include "ui/kit/sort_menu.h"
#include "ui/support/manual_key_timers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace torvel {
namespace {

using test::runTask;

// Answers every request at once with `answer`, and keeps what it was asked.
class FakeDialogService : public DialogService {
public:
    explicit FakeDialogService(DialogAnswer answer) : answer_(std::move(answer)) {}
    // Nothing is awaited in here, so the task already has its answer when the caller gets it, and
    // no dialog has to be answered by hand.
    QCoro::Task<DialogAnswer> request(DialogRequest request) override
    {
        // The request is stored before the answer goes out, so a test can inspect it as soon as
        // the caller has finished.
        requests.push_back(std::move(request));
        // A copy goes out and answer_ stays as it was, so one fake can answer several requests
        // alike.
        const DialogAnswer answer = answer_;
        co_return answer;
    }
    // In the order asked; its size tells how many dialogs the code under test wanted.
    std::vector<DialogRequest> requests;

private:
    DialogAnswer answer_;
};

// Code that reads dialogServiceProvider from this container gets the given service. The tests pass
// a copy of their shared pointer and keep their own, through which they answer or inspect the
// requests.
ProviderContainer containerWith(std::shared_ptr<DialogService> dialogs)
{
    return ProviderContainer({dialogServiceProvider().overrideWithValue(std::move(dialogs))});
}

TEST(DialogService, AFakeServiceAnswersCCallers)
{
    const struct {
        const char *name;
        DialogAnswer answer;
        // Only a true answer confirms: an explicit false and a dismissal without any answer both
        // reach the caller as false.
        bool confirmed;
    } cases[] = {
        {"confirmed", QVariant(true), true},
        {"cancelled", QVariant(false), false},
        {"dismissed", std::nullopt, false},
    };
    for (const auto &c : cases) {
        auto fake = std::make_shared<FakeDialogService>(c.answer);
        ProviderContainer container = containerWith(fake);
        EXPECT_EQ(runTask(showConfirmDialog(container, QStringLiteral("Clear history?"), QStringLiteral("All of it."),
                                            QStringLiteral("Clear history"))),
                  c.confirmed)
            << c.name;
        // ASSERT, because the lines below index the first request and must not run on an empty
        // list.
        ASSERT_EQ(fake->requests.size(), 1u);
        EXPECT_EQ(fake->requests[0].kind, DialogKind::confirm);
        EXPECT_EQ(fake->requests[0].title, QStringLiteral("Clear history?"));
        EXPECT_EQ(fake->requests[0].confirmLabel, QStringLiteral("Clear history"));
    }
}

// Two questions are asked at once: the second must stay hidden until the first is answered, then
// take its place without another call.
TEST(DialogService, RequestsWaitTheirTurnAndADismissalAnswersNone)
{
    auto dialogs = std::make_shared<DialogService>();
    ProviderContainer container = containerWith(dialogs);
    // Empty means not answered yet, which a plain bool could not tell from a "no".
    std::optional<bool> first;
    std::optional<bool> second;
    // The coroutine uses the container through the lambda's capture and writes through the
    // reference, so the lambda, the container and both results must outlive it. The title is taken
    // by value and lives in the coroutine itself.
    auto ask = [&container](std::optional<bool> &into, QString title) -> QCoro::Task<void> {
        into = co_await showConfirmDialog(container, std::move(title), {}, QStringLiteral("OK"));
    };
    // A task runs up to its first wait as soon as it is called, so the dialog is open right after
    // these two lines, and their order decides which question comes first.
    auto a = ask(first, QStringLiteral("First?"));
    auto b = ask(second, QStringLiteral("Second?"));
    ASSERT_TRUE(dialogs->isOpen());
    EXPECT_EQ(dialogs->texts().title, QStringLiteral("First?"));
    EXPECT_EQ(dialogs->kind(), DialogService::Kind::Confirm);
    // Kept to compare against later, so the test does not depend on where the numbering starts.
    const int serial = dialogs->serial();

    dialogs->answer(true);
    // The wait lets the event loop run in case the asking coroutine resumes only after answer()
    // has returned.
    EXPECT_TRUE(test::waitUntil([&] { return first.has_value(); }));
    EXPECT_EQ(first, true);
    EXPECT_EQ(dialogs->texts().title, QStringLiteral("Second?"));
    // The serial moves by exactly one when the next request takes over, which tells two dialogs of
    // the same kind apart.
    EXPECT_EQ(dialogs->serial(), serial + 1);

    dialogs->dismiss();
    EXPECT_TRUE(test::waitUntil([&] { return second.has_value(); }));
    // showConfirmDialog turns the missing answer of a dismissal into false, so its caller sees a
    // plain "no".
    EXPECT_EQ(second, false);
    EXPECT_FALSE(dialogs->isOpen());
    // Answers with nothing open do nothing.
    dialogs->answer(true);
    dialogs->choose(0);
    EXPECT_FALSE(dialogs->isOpen());
}

// Destroying the service must release whoever still waits on it, with no answer, rather than leave
// the coroutine suspended for good.
TEST(DialogService, AServiceGoneWithARequestOpenAnswersNone)
{
    auto dialogs = std::make_shared<DialogService>();
    // Two layers: the outer one is filled once the request has returned, the inner one is empty
    // when it returned without an answer.
    std::optional<DialogAnswer> got;
    auto ask = [](std::shared_ptr<DialogService> service, std::optional<DialogAnswer> &into) -> QCoro::Task<void> {
        DialogService *raw = service.get();
        // The coroutine gives up its own share before waiting. If it kept it, the suspended
        // coroutine would hold the service alive, and the reset below would destroy nothing.
        service.reset();
        into = co_await raw->request({.title = QStringLiteral("Left open")});
    };
    DialogService *raw = dialogs.get();
    auto task = ask(dialogs, got);
    ASSERT_TRUE(raw->isOpen());
    // This drops the last owner; raw dangles from here on and must not be used again.
    dialogs.reset();
    EXPECT_TRUE(test::waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, std::nullopt);
}

// The current value 168 belongs to the second option, so row 1 is checked and focused. Choosing
// row 0 passes on that option's value, 24, and neither its index nor its label.
TEST(DialogService, TheChoicePickerHandsOverTheValueChosenOnly)
{
    auto dialogs = std::make_shared<DialogService>();
    ProviderContainer container = containerWith(dialogs);
    std::vector<QVariant> changes;
    std::function<void(const QVariant &)> onChanged = [&](const QVariant &v) { changes.push_back(v); };
    const ChoicePicker picker{
        QStringLiteral("Refresh"), {{QStringLiteral("Daily"), 24}, {QStringLiteral("Weekly"), 168}}, QVariant(168)};
    auto pick = openChoicePicker(container, picker, onChanged);
    ASSERT_TRUE(dialogs->isOpen());
    EXPECT_EQ(dialogs->kind(), DialogService::Kind::Choice);
    EXPECT_EQ(dialogs->initialIndex(), 1);
    const QVariantList rows = dialogs->choiceRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value<DialogChoiceRow>(), (DialogChoiceRow{QStringLiteral("Daily"), false}));
    EXPECT_EQ(rows[1].value<DialogChoiceRow>(), (DialogChoiceRow{QStringLiteral("Weekly"), true}));
    dialogs->choose(0);
    EXPECT_TRUE(test::waitUntil([&] { return !changes.empty(); }));
    EXPECT_EQ(changes, std::vector<QVariant>{QVariant(24)});

    auto dismissed = openChoicePicker(container, picker, onChanged);
    dialogs->dismiss();
    // There is no event to wait for when nothing should happen, so the loop is turned twice to
    // give a wrongly sent change the chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.size(), 1u);
}

// The settings picker checks and focuses the first option equal to the
// current value, and nothing at all when none is; subtitles reach its rows.
TEST(DialogService, TheChoicePickerChecksAndFocusesTheFirstMatchOnly)
{
    struct Case {
        const char *name;
        QVariant current;
        // Serves both as the focused index and as the only checked row; -1 stands for neither.
        int expected;
    };
    const Case cases[] = {
        {"two options share the value", QVariant(QStringLiteral("en")), 1},
        {"the first option", QVariant(QString()), 0},
        {"no option matches", QVariant(QStringLiteral("xx")), -1},
        {"a value of another type", QVariant(7), -1},
        // A number never matches a text option that reads the same.
        {"a number against texts", QVariant(0), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto dialogs = std::make_shared<DialogService>();
        ProviderContainer container = containerWith(dialogs);
        const ChoicePicker picker{QStringLiteral("Audio language"),
                                  {{QStringLiteral("Stream default"), QString(), QStringLiteral("As sent")},
                                   {QStringLiteral("English"), QStringLiteral("en")},
                                   {QStringLiteral("Arabic"), QStringLiteral("ar")},
                                   {QStringLiteral("English again"), QStringLiteral("en")}},
                                  c.current};
        // The empty callback is enough here, since each case ends in a dismissal and no value is
        // chosen.
        auto pick = openChoicePicker(container, picker, {});
        ASSERT_TRUE(dialogs->isOpen());
        EXPECT_TRUE(dialogs->look().settingsPicker);
        EXPECT_EQ(dialogs->initialIndex(), c.expected);
        const QVariantList rows = dialogs->choiceRows();
        ASSERT_EQ(rows.size(), 4);
        // With -1 expected, the comparison is false for each row, so the same loop also proves
        // that nothing is checked.
        for (int i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].value<DialogChoiceRow>().checked, i == c.expected) << i;
        EXPECT_EQ(rows[0].value<DialogChoiceRow>().subtitle, QStringLiteral("As sent"));
        EXPECT_EQ(rows[1].value<DialogChoiceRow>().subtitle, QString());
        dialogs->dismiss();
        // Lets the dismissed request finish while the service and the container of this round
        // still exist.
        QCoreApplication::processEvents();
    }
}

// Covers the menu from its button's text, through the request it builds, to the order handed back
// for an answer.
TEST(SortMenu, LabelsRowsAndAnswers)
{
    const AppLocalizations &en = appLocalizationsFor(AppLanguage::en);
    const AppLocalizations &fr = appLocalizationsFor(AppLanguage::fr);
    const AppLocalizations &ar = appLocalizationsFor(AppLanguage::ar);
    EXPECT_EQ(sortButtonText(ar, CatalogSort::az, false), QStringLiteral("الترتيب: أ–ي"));
    EXPECT_EQ(sortButtonText(en, CatalogSort::az, false), QStringLiteral("Sort: A\u2013Z"));
    EXPECT_EQ(sortButtonText(fr, CatalogSort::za, false), QStringLiteral("Tri : Z\u2013A"));
    // With the last argument true the order's name stands alone, without the "Sort:" prefix of the
    // lines above.
    EXPECT_EQ(sortButtonText(en, CatalogSort::recent, true), QStringLiteral("Recently added"));
    EXPECT_EQ(catalogSortLabel(fr, CatalogSort::defaultOrder), QStringLiteral("Ordre du fournisseur"));
    EXPECT_EQ(catalogSortLabel(ar, CatalogSort::year), QStringLiteral("السنة"));

    // The position in this list is the row index: za is third, hence the 2 expected below.
    const std::vector<CatalogSort> movies{CatalogSort::defaultOrder, CatalogSort::az,     CatalogSort::za,
                                          CatalogSort::recent,       CatalogSort::rating, CatalogSort::year};
    const DialogRequest inside = sortMenuRequest(en, CatalogSort::za, movies);
    EXPECT_EQ(inside.checkedIndex, 2);
    EXPECT_EQ(inside.initialIndex, 2);
    EXPECT_EQ(inside.choices.size(), 6u);
    // A row carries the order's text key, not its label; the same kind of key comes back as the
    // answer and is turned into a CatalogSort again.
    EXPECT_EQ(inside.choices[1].value, QVariant(QStringLiteral("az")));
    // The sort menu keeps its own rows, not the settings picker's.
    EXPECT_FALSE(inside.look.settingsPicker);
    // A current order outside the choices: the first row focused, none checked.
    const DialogRequest outside = sortMenuRequest(en, CatalogSort::number, movies);
    // Unlike the settings picker, which then focuses nothing, the sort menu falls back to row 0
    // for the focus while leaving the check mark off.
    EXPECT_EQ(outside.checkedIndex, -1);
    EXPECT_EQ(outside.initialIndex, 0);

    auto fake = std::make_shared<FakeDialogService>(QVariant(QStringLiteral("year")));
    ProviderContainer container = containerWith(fake);
    EXPECT_EQ(runTask(openSortMenu(container, en, CatalogSort::az, movies)), CatalogSort::year);
    // No choices: no dialog.
    EXPECT_EQ(runTask(openSortMenu(container, en, CatalogSort::az, {})), std::nullopt);
    // Still the one request from the first call: the call with no choices returned without asking
    // the service.
    EXPECT_EQ(fake->requests.size(), 1u);
    auto dismissing = std::make_shared<FakeDialogService>(std::nullopt);
    ProviderContainer other = containerWith(dismissing);
    EXPECT_EQ(runTask(openSortMenu(other, en, CatalogSort::az, movies)), std::nullopt);
}

// The least that runBusy needs from an owner. Counting the calls as well as keeping the flag shows
// a redundant set that the flag alone would hide.
struct BusyOwner {
    bool busy = false;
    int sets = 0;
    void setBusy(bool value)
    {
        busy = value;
        ++sets;
    }
};

TEST(RunBusy, TheFlagIsSetDuringTheActionAndClearedOnEveryExit)
{
    BusyOwner owner;
    const int result = runBusy(owner, [&] {
        EXPECT_TRUE(owner.busy);
        return 7;
    });
    EXPECT_EQ(result, 7);
    EXPECT_FALSE(owner.busy);

    // The return type is spelled out because a lambda that only throws would otherwise return
    // void.
    const auto fail = [&]() -> int { throw std::invalid_argument("bad code"); };
    try {
        runBusy(owner, fail);
        // Reached only if runBusy swallowed the exception.
        ADD_FAILURE() << "the error reaches the caller";
    } catch (const std::invalid_argument &error) {
        EXPECT_STREQ(error.what(), "bad code");
    }
    EXPECT_FALSE(owner.busy);
    // Two runs, each setting the flag on and off once: 2 + 2 = 4, with the failed run counted like
    // the successful one.
    EXPECT_EQ(owner.sets, 4);
}

// The clock here is manual: time passes only through advance(), so the limits can be tested to the
// millisecond without waiting.
TEST(Snackbar, MessagesTakeTurnsForTheirTime)
{
    test::ManualKeyTimers timers;
    SnackbarService snackbar(timers.factory());
    EXPECT_FALSE(snackbar.isVisible());
    snackbar.show(QStringLiteral("Saved"));
    snackbar.show(QStringLiteral("Copied"));
    // An empty message is not queued: once "Copied" is dismissed below, the bar hides instead of
    // showing a blank turn.
    snackbar.show({});
    EXPECT_EQ(snackbar.message(), QStringLiteral("Saved"));
    // Checks both sides of the limit: one millisecond short of kShowMs "Saved" still stands, and
    // the next one brings "Copied".
    timers.advance(SnackbarService::kShowMs - 1);
    EXPECT_EQ(snackbar.message(), QStringLiteral("Saved"));
    timers.advance(1);
    EXPECT_EQ(snackbar.message(), QStringLiteral("Copied"));
    snackbar.dismiss();
    EXPECT_FALSE(snackbar.isVisible());
    // Letting a full turn pass shows that the dismissed message leaves nothing behind that could
    // bring the bar back.
    timers.advance(SnackbarService::kShowMs);
    EXPECT_FALSE(snackbar.isVisible());
}

TEST(CodeDots, ShakesOncePerNewGenerationAndNeverUnderReduceMotion)
{
    CodeDotsShake shake;
    // The first generation set is only a starting point, as the fresh control at the end shows, so
    // 0 is set before the step to 1 that has to shake.
    shake.setErrorGeneration(0);
    EXPECT_FALSE(shake.running());
    shake.setErrorGeneration(0);
    EXPECT_EQ(shake.shakes(), 0) << "generation 0 does not shake";
    shake.setErrorGeneration(1);
    EXPECT_TRUE(shake.running());
    EXPECT_EQ(shake.shakes(), 1);
    shake.seek(0.1);
    // Works out to 36 times the sine of 72 degrees, about 34.24. The position is set by seek, so
    // the value does not depend on how fast the test runs.
    EXPECT_NEAR(shake.offset(), 40 * 0.9 * std::sin(0.4 * std::numbers::pi), 1e-6);
    shake.setErrorGeneration(1);
    EXPECT_EQ(shake.shakes(), 1) << "the same generation does not shake";
    // The shake runs in real time here, hence the generous limit; it must end by itself and come
    // to rest exactly at 0.
    EXPECT_TRUE(test::waitUntil([&] { return !shake.running(); }, std::chrono::seconds(2)));
    EXPECT_DOUBLE_EQ(shake.offset(), 0);

    shake.setReduceMotion(true);
    // The generation is new, so only the reduced motion keeps it from shaking; the count stays at
    // 1 too.
    shake.setErrorGeneration(2);
    EXPECT_FALSE(shake.running());
    EXPECT_EQ(shake.shakes(), 1);
    EXPECT_DOUBLE_EQ(shake.offset(), 0);

    // A control made with a generation already above 0 does not shake.
    CodeDotsShake fresh;
    fresh.setErrorGeneration(3);
    EXPECT_FALSE(fresh.running());
}

} // namespace
} // namespace torvel

namespace torvel {
namespace {

// First replace without an action, which clears what was waiting and still times out; then with
// one, which stays until it is run or dismissed.
TEST(Snackbar, ReplaceDropsTheQueueAndAnActionKeepsItUp)
{
    test::ManualKeyTimers timers;
    SnackbarService snackbar(timers.factory());
    snackbar.show(QStringLiteral("Saved"));
    snackbar.show(QStringLiteral("Copied"));
    snackbar.replace(QStringLiteral("Removed"));
    snackbar.replace(QStringLiteral("Removed again"));
    EXPECT_EQ(snackbar.message(), QStringLiteral("Removed again"));
    EXPECT_FALSE(snackbar.hasAction());
    // One turn is enough to empty the bar, because the second replacement took the first one's
    // place instead of queueing behind it.
    timers.advance(SnackbarService::kShowMs);
    EXPECT_FALSE(snackbar.isVisible()) << "nothing of the old queue comes back";

    int undone = 0;
    snackbar.show(QStringLiteral("Saved"));
    snackbar.replace(QStringLiteral("Removed from favorites"),
                     SnackbarAction{QStringLiteral("Undo"), [&] { ++undone; }});
    EXPECT_EQ(snackbar.actionLabel(), QStringLiteral("Undo"));
    // Ten turns' worth of time, far past the point where a plain message would have gone.
    timers.advance(10 * SnackbarService::kShowMs);
    EXPECT_EQ(snackbar.message(), QStringLiteral("Removed from favorites")) << "an action waits for the user";
    snackbar.runAction();
    // The second call finds no action left, so the callback runs once, however often the button is
    // pressed.
    snackbar.runAction();
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(snackbar.isVisible());

    // Dismissed, the action never runs; a later show keeps its turns.
    snackbar.replace(QStringLiteral("Hidden"), SnackbarAction{QStringLiteral("Undo"), [&] { ++undone; }});
    snackbar.show(QStringLiteral("Next"));
    snackbar.dismiss();
    // Dismissing moves on to the message queued behind the action, which then gets an ordinary
    // timed turn, as the advance below shows.
    EXPECT_EQ(snackbar.message(), QStringLiteral("Next"));
    EXPECT_EQ(undone, 1);
    timers.advance(SnackbarService::kShowMs);
    EXPECT_FALSE(snackbar.isVisible());
}

// The answer is the index of the chosen row. The sheet also takes a starting index, 1 here, which
// becomes the focused row.
TEST(DialogService, TheOptionsSheetAnswersItsRowOrNone)
{
    auto dialogs = std::make_shared<DialogService>();
    ProviderContainer container = containerWith(dialogs);
    const OptionsSheet sheet{QStringLiteral("Film"),
                             {{QStringLiteral("info"), QStringLiteral("Details"), false},
                              {QStringLiteral("delete"), QStringLiteral("Remove"), true}},
                             1};
    // The outer layer tells that the sheet has returned, the inner one whether a row was chosen; a
    // dismissal fills the outer and leaves the inner empty.
    std::optional<std::optional<int>> answer;
    auto ask = [&]() -> QCoro::Task<void> {
        auto shown = openOptionsSheet(container, sheet);
        answer = co_await shown;
    };
    auto first = ask();
    ASSERT_TRUE(dialogs->isOpen());
    EXPECT_EQ(dialogs->kind(), DialogService::Kind::Sheet);
    EXPECT_EQ(dialogs->texts().title, QStringLiteral("Film"));
    EXPECT_EQ(dialogs->initialIndex(), 1);
    const QVariantList rows = dialogs->sheetRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].value<SheetRow>(), (SheetRow{QStringLiteral("delete"), QStringLiteral("Remove"), true}));
    dialogs->choose(5); // no such row: still open
    EXPECT_TRUE(dialogs->isOpen());
    dialogs->choose(1);
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::optional<int>(1));

    // Without this the wait below would succeed at once on the answer of the first sheet.
    answer.reset();
    auto second = ask();
    dialogs->dismiss();
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);
}

} // namespace
} // namespace torvel
