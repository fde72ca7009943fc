// The new-PIN page and the parental settings page in a real window over the
// real parental service (the harness's database file, a hand-moved clock
// and ticker) with the real PIN prompt on the router: the two steps, the
// easy-PIN warning, mismatches and failing saves through a recording save
// action; then setting up, changing and turning off the PIN, the adult
// lock, the lockout countdown, a failed load and a lock asked for without a
// PIN; and screenshots of every state in English, French and Arabic on a
// desktop (wide and narrow) and a television.

#include "ui/settings/parental_settings_page.h"
#include "ui/settings/pin_dialog_page.h"
#include "ui/settings/pin_prompt.h"
#include "ui/settings/pin_setup.h"

#include "data/database_providers.h"
#include "frame/app_clock.h"
#include "frame/credential_crypto.h"
#include "frame/settings/settings_providers.h"
#include "parental/parental_providers.h"
#include "ui/kit/dialog_service.h"
#include "ui/routes/app_router.h"

#include "frame/support/memory_settings_table.h"
#include "support/key_script.h"
#include "support/manual_timer_clock.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/live_fakes.h"
#include "ui/support/sample_mount.h"

#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace torvel {
namespace {

using namespace std::chrono_literals;
using test::KeyScript;
using test::runTask;
using test::UiHarness;
using test::UiProbe;
using test::waitUntil;

// The condition is evaluated again on each poll, for at most 20 seconds. A failure returns from
// the enclosing function, so this works only in functions returning void, and inside a helper such
// as answerPrompt it ends the helper, not the test that called it.
#define PARENTAL_WAIT(condition) ASSERT_TRUE(waitUntil([&] { return bool(condition); }, 20s)) << #condition
// The key has to be a string literal because QStringLiteral takes nothing else. The focus is read
// once more for the failure message, so the message can name a later item than the last poll saw.
#define PARENTAL_FOCUS(w, key)                                                      \
    ASSERT_TRUE(waitUntil([&] { return (w).focus() == QStringLiteral(key); }, 20s)) \
        << "focus " << (w).focus().toStdString() << ", not " << (key)

// Milliseconds, the starting point of both the time source and the ticker, so that the two clocks
// agree when a window is built.
constexpr qint64 kParentalStartMs = 1'765'000'000'000;

// Wraps the text in the invisible characters "left-to-right isolate" and "pop directional
// isolate". The countdown text carries them, so an expectation with a bare "0:30" would not be
// equal although it looks the same.
QString ltrIsolated(const QString &s) { return QChar(0x2066) + s + QChar(0x2069); }

// A settings table whose writes and removals can be held or made to fail
// (the states a database file cannot be held in).
class HoldableSettingsTable : public test::MemorySettingsTable {
public:
    // Null lets writes and removals through. When set, one that begins afterwards stops before it
    // reaches the base class, until the completer is completed.
    CompleterPtr hold;
    QCoro::Task<void> upsertSetting(QString key, QString valueJson) override
    {
        if (hold) {
            // The local copy keeps the completer alive while this coroutine is suspended: a test
            // may complete the hold and then reset the member before the coroutine has run on.
            const CompleterPtr held = hold;
            co_await awaitCompleter(held);
        }
        // The base class is called only after the wait, so the rows stay untouched while a write
        // is held. Key and value are taken by value and thus live in the coroutine's frame across
        // the suspension.
        auto write = test::MemorySettingsTable::upsertSetting(std::move(key), std::move(valueJson));
        co_await std::move(write);
    }
    QCoro::Task<int> deleteKey(QString key) override
    {
        // Removals wait on the same completer as writes, so one hold stops both kinds of change.
        if (hold) {
            const CompleterPtr held = hold;
            co_await awaitCompleter(held);
        }
        auto removal = test::MemorySettingsTable::deleteKey(std::move(key));
        const int removed = co_await std::move(removal);
        co_return removed;
    }
};

// Empty until the awaited task has finished, which lets a test tell "not answered yet" from an
// answer of false.
struct SetupAnswer {
    std::optional<bool> value;
};

// Turns a task into something a test can poll. The answer is shared and passed by value, so the
// coroutine's frame keeps it alive even if the test has let go of it. Should the task throw, the
// value stays empty.
QCoro::Task<void> collectSetupAnswer(QCoro::Task<bool> asked, std::shared_ptr<SetupAnswer> answer)
{
    const bool value = co_await std::move(asked);
    answer->value = value;
}

// The save action of a setup page: records what it got, and fails or
// waits when told to.
struct SaveRecorder {
    // One entry for each save attempt, failed ones included, in the order they came.
    QStringList pins;
    bool fail = false;
    // When set, a save stays unfinished until this is completed, which keeps the page in its
    // saving state.
    CompleterPtr hold;
};

// The recorder is shared with the window, so a test can change what the next save does while the
// page is already open.
PinSaveAction recordingSaveOf(std::shared_ptr<SaveRecorder> recorder)
{
    return [recorder](QString pin) -> QCoro::Task<void> {
        // Recorded before the wait and the failure, so a failed attempt counts too: a failure
        // followed by a retry of 1357 leaves 1357 in the list twice.
        recorder->pins << pin;
        if (recorder->hold) {
            const CompleterPtr held = recorder->hold;
            co_await awaitCompleter(held);
        }
        // Read after the wait, so the outcome of a held save is decided by the flag's value at the
        // moment it is released.
        if (recorder->fail)
            throw std::runtime_error("the disk is full");
    };
}

// Tests fill this with designated initializers, which must follow the order of declaration; moving
// a field breaks those calls.
struct ParentalOptions {
    const char *language = "en";
    FormFactor formFactor = FormFactor::desktop;
    QSize size{1280, 720};
    bool withPin = false;
    // The service keeps its settings in a holdable table: a stored hash
    // with parental control off, and failing writes, make its load fail.
    bool failingLoad = false;
};

// The order of the members matters. The clocks and the table come before the store and the harness
// because the constructor's initializers use them, and members are initialized in the order of
// declaration, whatever the initializer list says.
struct ParentalWindow {
    std::shared_ptr<qint64> nowMs = std::make_shared<qint64>(kParentalStartMs);
    std::shared_ptr<test::ManualTimerClock> ticker = std::make_shared<test::ManualTimerClock>(kParentalStartMs);
    std::shared_ptr<HoldableSettingsTable> table = std::make_shared<HoldableSettingsTable>();
    std::shared_ptr<SettingsStore> heldStore;
    UiHarness ui;
    std::shared_ptr<ParentalController> parental;
    std::shared_ptr<SaveRecorder> recorder = std::make_shared<SaveRecorder>();
    // Owns the tasks of questions asked from a test, which stay unfinished while a page is open.
    // Being last, it is destroyed before the controller and the harness.
    std::vector<QCoro::Task<void>> asks;

    // Static, with all it needs as parameters, because it runs while the harness is still being
    // constructed.
    static std::vector<ProviderOverride> overridesFor(const ParentalOptions &o, std::shared_ptr<qint64> now,
                                                      std::shared_ptr<test::ManualTimerClock> ticker,
                                                      std::shared_ptr<SettingsStore> held)
    {
        // The time source reads through the pointer at each call, so raising the number moves the
        // time the app sees. The number is in milliseconds and the conversion takes microseconds,
        // hence the factor of 1000.
        std::vector<ProviderOverride> out{
            nowSourceProvider().overrideWithValue(
                std::make_shared<TimeSource>([now] { return utcFromMicros(*now * 1000); })),
            // Cheap hashes: the lowest iteration count the stored form admits.
            pinHasherProvider().overrideWithValue(std::make_shared<PinHasher>(1000, secureRandomBytes)),
            pinPromptClockProvider().overrideWithValue(ticker),
            pinPromptOnTheRouter(),
            pinSetupOnTheRouter(),
        };
        // Only the failing load swaps the settings store. In the other cases the harness's own
        // settings stay in use, and the store held by the window has no part in the app.
        if (o.failingLoad)
            out.push_back(settingsStoreProvider().overrideWithValue(held));
        return out;
    }

    // Builds the store in every case, but seeds and loads it only for the failing load.
    static std::shared_ptr<SettingsStore> loadedStore(const std::shared_ptr<HoldableSettingsTable> &table,
                                                      const ParentalOptions &o)
    {
        auto store = std::make_shared<SettingsStore>(table);
        if (o.failingLoad) {
            // The replacement store has rows of its own, so the language has to be put there too.
            // Values are JSON text, which is why the string carries its own quotes: French is
            // stored as "fr" with the quotes included.
            table->rows["locale"] = QStringLiteral("\"%1\"").arg(QString::fromLatin1(o.language));
            table->rows["parental.pinHash"] =
                "\"pbkdf2-sha256$30000$AAECAwQFBgc$CdIrZ2hU1hlj6pH757gFwVJJNQGkfmxFuQ5HigxGnPg\"";
            // The store is loaded while writes still work; they are made to fail only afterwards.
            // It is then the service's own load that meets the failing write, not the load of the
            // store.
            runTask(store->load());
            table->failWrites = true;
        }
        return store;
    }

    // The window starts at /settings, so that is where back leads from the pages pushed on top of
    // it, and the tests compare with that location.
    explicit ParentalWindow(ParentalOptions o = {})
        : heldStore(loadedStore(table, o)),
          ui(test::inLanguage(o.language, {.formFactor = o.formFactor,
                                           .location = QStringLiteral("/settings"),
                                           .overrides = overridesFor(o, nowMs, ticker, heldStore)}))
    {
        ui.window()->resize(o.size);
        parental = ui.container().read(parentalControllerProvider());
        // Either outcome ends the wait, since one test wants the load to fail. EXPECT is used
        // because an ASSERT contains a return statement that a constructor cannot have. The PIN
        // below is set only once the load is over.
        EXPECT_TRUE(waitUntil([&] { return parental->isLoaded() || parental->loadFailed(); }));
        if (o.withPin)
            runTask(parental->setPin(QStringLiteral("1234")));
        settle();
    }
    // Releases whatever is still held and lets the waiting coroutines run to their end while the
    // members they use exist. A test that leaves a save parked relies on this.
    ~ParentalWindow()
    {
        if (table->hold)
            table->hold->complete();
        if (recorder->hold)
            recorder->hold->complete();
        settle();
    }
    // Two rounds with 20 ms of real event loop between them, so that what the first round sets
    // off, such as a page change after an answer, has had a chance to happen before a test looks.
    void settle()
    {
        test::settle();
        ui.settle();
        QTest::qWait(20);
        ui.settle();
    }
    // The setup page over the current screen with the recording save action.
    std::shared_ptr<SetupAnswer> openSetup()
    {
        // The answer comes back still empty; it is filled when the page closes. The task itself is
        // parked in the window's list so that it outlives this call.
        auto answer = std::make_shared<SetupAnswer>();
        asks.push_back(collectSetupAnswer(showPinSetup(ui.container(), recordingSaveOf(recorder)), answer));
        settle();
        return answer;
    }
    // Pushed on top of /settings rather than replacing it, so that back has somewhere to go.
    void openSettings()
    {
        ui.router().pushLocation(QStringLiteral("/settings/parental"));
        settle();
    }
    QString location() const { return ui.router().location(); }
    // Only the start is compared, because the real location goes on with a query such as ?ticket=
    // and a number.
    bool onSetupPage() const { return location().startsWith(u"/parental/setup"); }
    bool onPinPage() const { return location().startsWith(u"/parental/unlock"); }
    // Gives an empty string both for a missing item and for one without text, so comparing with a
    // non-empty text is the meaningful check.
    QString text(const char *key) const
    {
        const UiProbe probe(ui.window());
        const auto *item = probe.find(QString::fromLatin1(key));
        return item && item->text ? *item->text : QString();
    }
    // A missing item counts as not visible, so a false result does not prove that the item exists.
    bool visible(const char *key) const
    {
        const UiProbe probe(ui.window());
        const auto *item = probe.find(QString::fromLatin1(key));
        return item && item->visible;
    }
    QString focus() const { return UiProbe(ui.window()).focusKey(); }
    // Names are separated by spaces and sent in order: "1 2 Backspace" types two digits and
    // removes one.
    void keys(const char *script)
    {
        KeyScript(ui.window()).send(QString::fromLatin1(script));
        settle();
    }
    // Moves the time by hand, one second at a time, without waiting for real. A countdown
    // therefore gets each of its ticks: 28 seconds are 28 steps, not one jump.
    void wait(std::chrono::seconds by)
    {
        // The time goes forward before the ticker, because what the tick sets off may read the
        // time and would otherwise see the previous second.
        for (auto s = 0s; s < by; ++s) {
            *nowMs += 1000;
            ticker->advance(1s);
        }
        settle();
    }
    QQuickItem *item(const char *key) const { return UiProbe(ui.window()).item(QString::fromLatin1(key)); }
    // A real mouse press at the centre of the item, sent to the window, so a disabled or covered
    // item reacts as it would for a user. A missing item fails the test but only leaves this
    // function.
    void click(const char *key)
    {
        const UiProbe probe(ui.window());
        const auto *found = probe.find(QString::fromLatin1(key));
        ASSERT_TRUE(found) << key;
        QTest::mouseClick(ui.window(), Qt::LeftButton, {}, found->rect.center().toPoint());
        settle();
    }
    // Reads the row of dots on the setup page, which must be open: the number of filled dots by
    // default, or another property such as the count of errors.
    int dots(const char *property = "count") const { return item("pin-setup-dots")->property(property).toInt(); }
    // The name of what the page shows at the moment: the tests meet setup, on, loading and error.
    // It is empty while the page is not there.
    QString body() const
    {
        QQuickItem *screen = item("parental-settings");
        auto *state = screen ? screen->findChild<ParentalSettingsPage *>() : nullptr;
        return state ? state->bodyName() : QString();
    }
    // A PIN typed on the prompt, and the prompt gone.
    void answerPrompt(const char *digits)
    {
        // Digits are sent only once the keypad has the focus, since keys sent earlier could reach
        // the page underneath. A wrong PIN keeps the prompt open, so this helper fails at its last
        // wait.
        PARENTAL_WAIT(onPinPage());
        PARENTAL_FOCUS(*this, "pin-keypad-5");
        keys(digits);
        PARENTAL_WAIT(!onPinPage());
        settle();
    }
    // The same four digits typed on both steps of the setup page.
    void chooseNewPin(const char *digits)
    {
        // Works for English windows only, as it compares a title, and for PINs that give no
        // warning: an easy one would keep the page open and time out. The digits of the second
        // step are sent once that step is shown.
        PARENTAL_WAIT(onSetupPage());
        PARENTAL_FOCUS(*this, "pin-setup-keypad-5");
        keys(digits);
        PARENTAL_WAIT(text("pin-setup-panel-title") == u"Type it again");
        keys(digits);
        PARENTAL_WAIT(!onSetupPage());
        settle();
    }
};

// ---- the setup page ------------------------------------------------------------

TEST(PinSetupWindow, TheSameEasyRunTwiceWarnsAndOnlyEscapeStillWorks)
{
    ParentalWindow w;
    auto answer = w.openSetup();
    ASSERT_TRUE(w.onSetupPage()) << w.location().toStdString();
    EXPECT_EQ(w.text("pin-setup-panel-title"), QStringLiteral("Choose a 4-digit PIN"));
    EXPECT_EQ(w.text("pin-setup-panel-message"),
              QStringLiteral("You'll enter this PIN to unlock categories and change settings."));
    EXPECT_EQ(w.item("pin-setup-panel-icon")->property("name").toString(), QStringLiteral("lock"));
    PARENTAL_FOCUS(w, "pin-setup-keypad-5");
    w.keys("1 2 3");
    EXPECT_EQ(w.dots(), 3);
    // The fourth digit needs no confirmation: it moves to the second step by itself and empties
    // the dots.
    w.keys("4");
    EXPECT_EQ(w.text("pin-setup-panel-title"), QStringLiteral("Type it again"));
    EXPECT_EQ(w.item("pin-setup-panel-icon")->property("name").toString(), QStringLiteral("lockReset"));
    EXPECT_EQ(w.dots(), 0);
    // The check for an easy PIN shows only after both steps agree; the first 1234 passed without a
    // word.
    w.keys("1 2 3 4");
    PARENTAL_WAIT(w.text("pin-setup-notice-text") == u"This PIN is easy to guess.");
    PARENTAL_FOCUS(w, "pin-setup-choose-another");
    EXPECT_EQ(w.text("pin-setup-panel-title"), QStringLiteral("Type it again")) << "the warning keeps the second step";
    EXPECT_TRUE(w.visible("pin-setup-keep"));
    for (const char *key : {"pin-setup-keypad-1", "pin-setup-keypad-5", "pin-setup-keypad-delete"})
        EXPECT_FALSE(w.item(key)->isEnabled()) << key;
    // Both ways of typing are tried, the keyboard and a click, since blocking one would not show
    // that the other is blocked.
    w.keys("5 6 Backspace");
    w.click("pin-setup-keypad-7");
    EXPECT_EQ(w.dots(), 0) << "neither the keyboard nor the keypad types";
    EXPECT_EQ(w.text("pin-setup-notice-text"), QStringLiteral("This PIN is easy to guess."));
    w.keys("Escape");
    PARENTAL_WAIT(answer->value.has_value());
    EXPECT_FALSE(*answer->value);
    // Nothing reaches the save action while the warning is unanswered.
    EXPECT_TRUE(w.recorder->pins.isEmpty());
    EXPECT_FALSE(w.onSetupPage());
}

TEST(PinSetupWindow, KeepItSavesTheEasyPinAsTypedAndChooseAnotherStartsAgain)
{
    ParentalWindow w;
    auto kept = w.openSetup();
    PARENTAL_FOCUS(w, "pin-setup-keypad-5");
    // The first four digits fill step one, the other four step two. 7890 counts as an easy run
    // although it goes from 9 to 0.
    w.keys("7 8 9 0 7 8 9 0");
    PARENTAL_FOCUS(w, "pin-setup-choose-another");
    w.keys("Right");
    PARENTAL_FOCUS(w, "pin-setup-keep");
    w.keys("Return");
    PARENTAL_WAIT(kept->value.has_value());
    EXPECT_TRUE(*kept->value);
    EXPECT_EQ(w.recorder->pins, QStringList{QStringLiteral("7890")});

    // Cleared so that the second half sees only its own saves.
    w.recorder->pins.clear();
    auto other = w.openSetup();
    PARENTAL_FOCUS(w, "pin-setup-keypad-5");
    // One digit repeated is easy to guess as well, not just a rising run.
    w.keys("5 5 5 5 5 5 5 5");
    PARENTAL_FOCUS(w, "pin-setup-choose-another");
    w.keys("Return");
    PARENTAL_WAIT(w.text("pin-setup-panel-title") == u"Choose a 4-digit PIN");
    EXPECT_FALSE(w.visible("pin-setup-keep"));
    EXPECT_FALSE(w.visible("pin-setup-notice"));
    PARENTAL_FOCUS(w, "pin-setup-keypad-5");
    // The focus is on the 5 key, so each Return presses it and types a 5.
    w.keys("Return Return");
    EXPECT_EQ(w.dots(), 2) << "the keypad types again";
    // The two fives are removed first; left in place, they would become the start of the new PIN.
    w.keys("Backspace Backspace 9 8 7 6 9 8 7 6");
    PARENTAL_WAIT(other->value.has_value());
    EXPECT_TRUE(*other->value);
    EXPECT_EQ(w.recorder->pins, QStringList{QStringLiteral("9876")}) << "a descending run needs no warning";
}

TEST(PinSetupWindow, AMismatchShakesTheDotsAndStaysUntilTheSecondStep)
{
    ParentalWindow w;
    auto answer = w.openSetup();
    PARENTAL_FOCUS(w, "pin-setup-keypad-5");
    // 1357 and 1358 differ only in the last digit, so the mismatch can be seen no earlier than the
    // eighth key. It sends the page back to step one.
    w.keys("1 3 5 7 1 3 5 8");
    PARENTAL_WAIT(w.text("pin-setup-notice-text") == u"The PINs don't match. Try again.");
    // This number goes up with each error and drives the shake, so 1 means exactly one mismatch
    // was signalled.
    EXPECT_EQ(w.dots("errorGeneration"), 1);
    EXPECT_EQ(w.text("pin-setup-panel-title"), QStringLiteral("Choose a 4-digit PIN"));
    // Three digits of a new first PIN leave the notice in place; the fourth, which opens step two,
    // takes it away.
    w.keys("2 5 8");
    EXPECT_EQ(w.text("pin-setup-notice-text"), QStringLiteral("The PINs don't match. Try again."));
    w.keys("0");
    EXPECT_EQ(w.text("pin-setup-panel-title"), QStringLiteral("Type it again"));
    EXPECT_FALSE(w.visible("pin-setup-notice"));
    w.keys("2 5 8 0");
    PARENTAL_WAIT(answer->value.has_value());
    EXPECT_EQ(w.recorder->pins, QStringList{QStringLiteral("2580")});
}

TEST(PinSetupWindow, AFailingSaveKeepsTheDigitsAndRetypingOneRetries)
{
    ParentalWindow w;
    // Set before the page opens, though the action would see a later change too, because it reads
    // the shared recorder.
    w.recorder->fail = true;
    auto answer = w.openSetup();
    PARENTAL_FOCUS(w, "pin-setup-keypad-5");
    w.keys("1 3 5 7 1 3 5 7");
    PARENTAL_WAIT(w.text("pin-setup-notice-text") == u"We could not load this. Check your connection and try again.");
    EXPECT_EQ(w.dots(), 4);
    EXPECT_TRUE(w.onSetupPage());
    EXPECT_FALSE(answer->value);
    w.recorder->fail = false;
    // The save starts when the fourth digit is in. Removing the 7 and typing it again completes
    // 1357 once more and saves it, without going back to step one.
    w.keys("Backspace");
    EXPECT_EQ(w.dots(), 3);
    w.keys("7");
    PARENTAL_WAIT(answer->value.has_value());
    EXPECT_TRUE(*answer->value);
    EXPECT_EQ(w.recorder->pins, (QStringList{QStringLiteral("1357"), QStringLiteral("1357")}));
}

TEST(PinSetupWindow, BackFromEveryStateAnswersFalse)
{
    const char *states[] = {"first", "second", "warning", "saving", "failed"};
    for (const char *state : states) {
        SCOPED_TRACE(state);
        ParentalWindow w;
        const std::string s = state;
        // Both the failure and the hold are in place before any digit is typed, since the save
        // starts with the eighth.
        w.recorder->fail = s == "failed";
        if (s == "saving")
            w.recorder->hold = makeCompleter();
        auto answer = w.openSetup();
        PARENTAL_FOCUS(w, "pin-setup-keypad-5");
        // One digit leaves the page in step one, five in step two, 0000 twice brings the warning,
        // and 4682 twice starts a save, which then either waits or fails.
        if (s == "first")
            w.keys("4");
        else if (s == "second")
            w.keys("4 6 8 2 4");
        else if (s == "warning")
            w.keys("0 0 0 0 0 0 0 0");
        else
            w.keys("4 6 8 2 4 6 8 2");
        if (s == "saving") {
            PARENTAL_WAIT(w.text("pin-setup-notice-text") == u"Checking…");
            EXPECT_TRUE(w.visible("pin-setup-notice-spinner"));
            EXPECT_TRUE(w.item("pin-setup-keypad-cancel")->isEnabled());
        }
        if (s == "failed") {
            PARENTAL_WAIT(w.text("pin-setup-notice-text").startsWith(u"We could not"));
        }
        // In the saving state the action is still parked here, so the answer of false has to come
        // without waiting for the save to finish.
        EXPECT_TRUE(w.ui.router().maybePop()) << "the page takes back";
        PARENTAL_WAIT(answer->value.has_value());
        EXPECT_FALSE(*answer->value);
        EXPECT_EQ(w.location(), QStringLiteral("/settings"));
    }
}

TEST(PinSetupWindow, OpenedAsALinkItClosesAtOnceAndSavesNothing)
{
    ParentalWindow w;
    // No ticket, a number that no open question owns, and a value that is not a number: each must
    // close without leaving a page behind.
    for (const char *link : {"/parental/setup", "/parental/setup?ticket=1", "/parental/setup?ticket=abc"}) {
        SCOPED_TRACE(link);
        w.ui.router().pushLocation(QString::fromLatin1(link));
        w.settle();
        PARENTAL_WAIT(!w.onSetupPage());
        EXPECT_EQ(w.location(), QStringLiteral("/settings"));
    }
    // A live ticket serves its own page only: the same location pushed again
    // while that page is open closes.
    auto answer = w.openSetup();
    const QString own = w.location();
    ASSERT_TRUE(own.startsWith(u"/parental/setup?ticket=")) << own.toStdString();
    w.ui.router().pushLocation(own);
    w.settle();
    // Both pages would have the same location, so the location alone cannot show that the second
    // one has gone; the size of the stack does.
    PARENTAL_WAIT(w.location() == own && w.ui.router().rootStack().size() == 1u);
    w.keys("2 5 8 0 2 5 8 0");
    PARENTAL_WAIT(answer->value.has_value());
    EXPECT_TRUE(*answer->value);
    EXPECT_EQ(w.recorder->pins, QStringList{QStringLiteral("2580")}) << "saved once, by its own page";
}

// ---- the settings page -----------------------------------------------------------

void seedLockedNews(UiHarness &ui)
{
    // The lock is written straight into the database, past the controller, as if it had been made
    // earlier. The playlist goes in first because the lock row names it by its id, 41.
    std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
    for (const char *sql : {
             "INSERT INTO playlists (id, uid, kind) VALUES (41, 'p41', 'xtream')",
             "INSERT INTO parental_locks (playlist_id, section, category_ext_id, name) VALUES (41, 'live', 'n', "
             "'News')",
         })
        runTask(db->execute(QString::fromUtf8(sql)));
}

// Has to agree with the seeded rows in playlist, section, external id and name, or the lock would
// not be found. The 5 has no counterpart in those rows.
const LockableCategory kNews{41, Section::live, 5, QStringLiteral("n"), QStringLiteral("News"), false};

TEST(ParentalSettingsWindow, SettingUpAPinTurnsItOnWithTheAdultLockFocused)
{
    ParentalWindow w;
    w.openSettings();
    PARENTAL_WAIT(w.body() == u"setup");
    EXPECT_EQ(w.text("parental-header-title"), QStringLiteral("Parental control"));
    EXPECT_EQ(w.text("parental-setup-title"), QStringLiteral("Keep some categories for grown-ups"));
    for (const char *title : {"parental-header-title", "parental-setup-title"}) {
        const QFont font = w.item(title)->property("font").value<QFont>();
        EXPECT_EQ(font.pixelSize(), 24) << title << ": the headline's size";
        EXPECT_TRUE(font.bold()) << title;
    }
    PARENTAL_FOCUS(w, "parental-setup-pin");
    const UiProbe probe(w.ui.window());
    // The window is 1280 wide, so this shows that the column stops growing at 720.
    EXPECT_LE(probe.find(QStringLiteral("parental-settings-column"))->rect.width(), 720);
    const QQuickItem *intro = w.item("parental-setup-text");
    EXPECT_FALSE(intro->property("truncated").toBool()) << "the explanation wraps, nothing is cut";
    EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();

    w.keys("Return");
    w.chooseNewPin("2 5 8 0");
    PARENTAL_WAIT(w.body() == u"on");
    EXPECT_TRUE(w.parental->isActive());
    EXPECT_EQ(w.location(), QStringLiteral("/settings/parental"));
    // The setup button that had the focus is gone with the old body, so the focus has to land on a
    // control of the new one.
    PARENTAL_FOCUS(w, "parental-adult-lock");
    EXPECT_EQ(w.text("parental-status-title"), QStringLiteral("Parental control is on"));
    // Nobody switched this on: setting the first PIN is enough for the adult lock to be active.
    EXPECT_TRUE(w.item("parental-adult-lock-switch")->property("checked").toBool());
    EXPECT_EQ(w.text("parental-adult-lock-title"), QStringLiteral("Lock adult categories automatically"));
    EXPECT_EQ(w.text("parental-adult-lock-subtitle"),
              QStringLiteral("Hide categories and channels meant for adults as soon as a PIN is set."));
    EXPECT_EQ(w.text("parental-turn-off-title"), QStringLiteral("Turn off parental control"));
}

TEST(ParentalSettingsWindow, TurningTheAdultLockOffAsksThePinAndOnDoesNot)
{
    ParentalWindow w({.withPin = true});
    w.openSettings();
    PARENTAL_FOCUS(w, "parental-adult-lock");
    w.keys("Down");
    EXPECT_EQ(w.focus(), QStringLiteral("parental-change-pin"));
    w.keys("Down");
    EXPECT_EQ(w.focus(), QStringLiteral("parental-turn-off"));
    w.keys("Up Up");
    EXPECT_EQ(w.focus(), QStringLiteral("parental-adult-lock"));

    // A refused prompt changes nothing.
    w.keys("Return");
    // The purpose is part of the location, so this also shows which question the prompt was opened
    // for.
    PARENTAL_WAIT(w.location() == u"/parental/unlock?purpose=parentalSettings");
    w.keys("Escape");
    PARENTAL_WAIT(!w.onPinPage());
    EXPECT_TRUE(w.parental->autoLockAdult());

    w.keys("Return");
    w.answerPrompt("1 2 3 4");
    PARENTAL_WAIT(!w.parental->autoLockAdult());
    PARENTAL_WAIT(!w.item("parental-adult-lock-switch")->property("checked").toBool());
    // The focus comes back to the row that opened the prompt, so a user with a remote control does
    // not lose the place.
    PARENTAL_FOCUS(w, "parental-adult-lock");

    w.click("parental-adult-lock-switch");
    EXPECT_FALSE(w.onPinPage()) << "turning it on needs no PIN";
    PARENTAL_WAIT(w.parental->autoLockAdult());
    PARENTAL_WAIT(w.item("parental-adult-lock-switch")->property("checked").toBool());

    w.ui.router().maybePop();
    w.settle();
    EXPECT_EQ(w.location(), QStringLiteral("/settings")) << "back leaves";
}

TEST(ParentalSettingsWindow, ChangingThePinAsksTheOldOneThenTheNewOneOpensLockedCategories)
{
    ParentalWindow w({.withPin = true});
    seedLockedNews(w.ui);
    w.openSettings();
    PARENTAL_FOCUS(w, "parental-adult-lock");
    w.keys("Down Return");
    w.answerPrompt("1 2 3 4");
    w.chooseNewPin("8 6 4 2");
    PARENTAL_FOCUS(w, "parental-change-pin");
    EXPECT_EQ(w.location(), QStringLiteral("/settings/parental"));

    // Asks for the locked category the way the app would, and stays unanswered as long as the PINs
    // typed are wrong.
    auto opened = std::make_shared<SetupAnswer>();
    w.asks.push_back(collectSetupAnswer(w.parental->ensureCategoryUnlocked(kNews), opened));
    w.settle();
    PARENTAL_WAIT(w.onPinPage());
    PARENTAL_FOCUS(w, "pin-keypad-5");
    w.keys("1 2 3 4");
    PARENTAL_WAIT(w.text("pin-notice-text").startsWith(u"Wrong PIN"));
    EXPECT_FALSE(opened->value) << "the old PIN does not open it";
    // No Backspace is needed after the wrong PIN: the prompt starts over with empty dots, so these
    // four digits are a complete new try.
    w.keys("8 6 4 2");
    PARENTAL_WAIT(opened->value.has_value());
    EXPECT_TRUE(*opened->value);
}

TEST(ParentalSettingsWindow, TurningOffAsksThePinThenConfirmsAndEarlierLocksReturnWithANewPin)
{
    ParentalWindow w({.withPin = true});
    seedLockedNews(w.ui);
    // The row was added behind the controller's back, so the test waits until the controller has
    // picked it up. Without this the later check that the lock has gone could pass for the wrong
    // reason.
    PARENTAL_WAIT(w.parental->isCategoryLocked(kNews));
    w.openSettings();
    PARENTAL_FOCUS(w, "parental-adult-lock");
    w.keys("Down Down Return");
    PARENTAL_WAIT(w.location() == u"/parental/unlock?purpose=disableParental");
    w.answerPrompt("1 2 3 4");
    // Cancel has the focus when the dialog opens, so a hasty Return leaves the control on.
    PARENTAL_FOCUS(w, "manage-dialog-cancel");
    EXPECT_EQ(w.text("manage-dialog-title"), QStringLiteral("Turn off parental control?"));
    EXPECT_EQ(w.text("manage-dialog-message"),
              QStringLiteral("Every category will be visible. Your category locks are kept and apply again when you "
                             "set a new PIN."));
    w.keys("Return");
    PARENTAL_FOCUS(w, "parental-turn-off");
    EXPECT_EQ(w.body(), QStringLiteral("on")) << "Cancel keeps it on";
    EXPECT_TRUE(w.parental->isActive());

    // The PIN is asked for again, although it was given correctly a moment ago: cancelling the
    // dialog does not keep the permission.
    w.keys("Return");
    w.answerPrompt("1 2 3 4");
    PARENTAL_FOCUS(w, "manage-dialog-cancel");
    EXPECT_EQ(w.text("manage-dialog-confirm-label"), QStringLiteral("Turn off"));
    w.keys("Right Return");
    PARENTAL_WAIT(w.body() == u"setup");
    // The row is still in the database, but it has no effect while there is no PIN.
    EXPECT_FALSE(w.parental->isCategoryLocked(kNews));
    PARENTAL_FOCUS(w, "parental-setup-pin");

    w.keys("Return");
    w.chooseNewPin("1 3 7 9");
    PARENTAL_WAIT(w.body() == u"on");
    EXPECT_TRUE(w.parental->isCategoryLocked(kNews)) << "the lock made before applies again";
}

TEST(ParentalSettingsWindow, ALockoutFromThePromptCountsDownHereEverySecondThenGoes)
{
    ParentalWindow w({.withPin = true});
    // Five wrong tries against 1234 go directly to the service, without a prompt. The lockout
    // belongs to the controller, so the page shows it even though it was opened later.
    for (int i = 0; i < 5; ++i)
        runTask(w.parental->verifyPinQueued(QStringLiteral("0000"), std::nullopt, PinPurpose::parentalSettings));
    w.openSettings();
    PARENTAL_WAIT(w.body() == u"on");
    const QString prefix = QStringLiteral("Too many tries. Try again in ");
    PARENTAL_WAIT(w.text("parental-lockout-text") == prefix + ltrIsolated("0:30"));
    // The lockout lasts 30 seconds: after 1 second 0:29 is left, after 28 more 0:01, and the last
    // second removes the notice. 0:00 is not expected at any point.
    w.wait(1s);
    EXPECT_EQ(w.text("parental-lockout-text"), prefix + ltrIsolated("0:29"));
    w.wait(28s);
    EXPECT_EQ(w.text("parental-lockout-text"), prefix + ltrIsolated("0:01"));
    EXPECT_TRUE(w.visible("parental-lockout"));
    const UiProbe probe(w.ui.window());
    EXPECT_LE(std::abs(probe.find(QStringLiteral("parental-lockout"))->rect.left() -
                       probe.find(QStringLiteral("parental-turn-off"))->rect.left()),
              1)
        << "aligned to the start";
    w.wait(1s);
    PARENTAL_WAIT(!w.visible("parental-lockout"));
}

TEST(ParentalSettingsWindow, AFailedLoadShowsTheErrorAndRetryShowsTheSkeletonThenTheBody)
{
    ParentalWindow w({.failingLoad = true});
    ASSERT_TRUE(w.parental->loadFailed());
    w.openSettings();
    PARENTAL_WAIT(w.body() == u"error");
    PARENTAL_FOCUS(w, "parental-error-action");
    EXPECT_EQ(w.text("parental-error-message"),
              QStringLiteral("We could not load this. Check your connection and try again."));
    // The hold is set before writes are allowed again and before Retry is pressed. The new load
    // then stops at its first change to the table, which keeps the skeleton on screen long enough
    // to be checked.
    w.table->hold = makeCompleter();
    w.table->failWrites = false;
    w.keys("Return");
    PARENTAL_WAIT(w.body() == u"loading");
    EXPECT_TRUE(w.visible("parental-skeleton"));
    for (const char *key : {"parental-skeleton-row-0", "parental-skeleton-row-2"})
        EXPECT_EQ(w.item(key)->height(), 72) << key;
    // Released first and dropped afterwards: the waiting coroutine holds its own copy. With the
    // member empty, later writes go straight through, among them the one that stores a new PIN.
    w.table->hold->complete();
    w.table->hold.reset();
    // The stored hash does not bring the body "on", because parental control is off in these
    // settings; the page offers the setup instead.
    PARENTAL_WAIT(w.body() == u"setup");
    PARENTAL_FOCUS(w, "parental-setup-pin");
}

TEST(ParentalSettingsWindow, LockingACategoryWithoutAPinOpensTheSetup)
{
    ParentalWindow w;
    seedLockedNews(w.ui);
    auto changed = std::make_shared<SetupAnswer>();
    // A category without a seeded row, so the lock checked at the end can only come from this
    // call.
    const LockableCategory sport{41, Section::live, 6, QStringLiteral("s"), QStringLiteral("Sport"), false};
    // The call stays open while the PIN is chosen and answers true once the lock is made. This
    // setup is opened by the controller, so the PIN goes to the real service and not to the
    // recorder.
    w.asks.push_back(collectSetupAnswer(w.parental->setCategoryLock(sport, true), changed));
    w.settle();
    w.chooseNewPin("3 6 9 2");
    PARENTAL_WAIT(changed->value.has_value());
    EXPECT_TRUE(*changed->value);
    EXPECT_TRUE(w.parental->isActive());
    EXPECT_TRUE(w.parental->isCategoryLocked(sport));
}

// ---- screenshots ---------------------------------------------------------------

enum class SetupShot { first, second, mismatch, warning, saving, failed };
// The names paired with these values below are also the names of the page's bodies, except for
// lockout, which appears inside "on".
enum class SettingsShot { setup, on, lockout, error };

struct ParentalShape {
    const char *name;
    FormFactor formFactor;
    QSize size;
};
constexpr ParentalShape kParentalShapes[] = {{"wide", FormFactor::desktop, {1280, 720}},
                                             {"narrow", FormFactor::desktop, {600, 900}},
                                             {"tv", FormFactor::tv, {1280, 720}}};

TEST(PinSetupWindow, Screenshots)
{
    QStringList shots;
    const struct {
        SetupShot shot;
        const char *name;
    } states[] = {{SetupShot::first, "first"},     {SetupShot::second, "second"}, {SetupShot::mismatch, "mismatch"},
                  {SetupShot::warning, "warning"}, {SetupShot::saving, "saving"}, {SetupShot::failed, "failed"}};
    for (const char *language : {"en", "fr", "ar"}) {
        for (const auto &shape : kParentalShapes) {
            for (const auto &state : states) {
                // The wide shape shows all six states, the other two just the first step and the
                // warning: 6 + 2 + 2 = 10 pictures for each language, 30 in all.
                const bool all = std::string(shape.name) == "wide";
                if (!all && state.shot != SetupShot::first && state.shot != SetupShot::warning)
                    continue;
                SCOPED_TRACE(std::string(language) + " " + shape.name + " " + state.name);
                ParentalWindow w({.language = language, .formFactor = shape.formFactor, .size = shape.size});
                w.recorder->fail = state.shot == SetupShot::failed;
                if (state.shot == SetupShot::saving)
                    w.recorder->hold = makeCompleter();
                w.openSetup();
                PARENTAL_FOCUS(w, "pin-setup-keypad-5");
                switch (state.shot) {
                case SetupShot::first: w.keys("1 3"); break;
                case SetupShot::second: w.keys("1 3 5 7 1"); break;
                // The 2 at the end begins a new first step, so the picture shows the notice
                // together with one filled dot.
                case SetupShot::mismatch: w.keys("1 3 5 7 1 3 5 8 2"); break;
                case SetupShot::warning: w.keys("1 2 3 4 1 2 3 4"); break;
                case SetupShot::saving:
                case SetupShot::failed: w.keys("1 3 5 7 1 3 5 7"); break;
                }
                if (state.shot == SetupShot::warning) {
                    PARENTAL_FOCUS(w, "pin-setup-choose-another");
                }
                // The spinner goes when the save has ended, so the picture cannot catch the page
                // while it is still saving. No text is compared, since this runs in three
                // languages.
                if (state.shot == SetupShot::failed) {
                    PARENTAL_WAIT(!w.item("pin-setup-notice-spinner")->isVisible());
                }
                w.settle();
                QTest::qWait(400); // the dots' shake and the fades end
                w.settle();
                const UiProbe probe(w.ui.window());
                EXPECT_TRUE(probe.missingGlyphs().isEmpty()) << probe.missingGlyphs().join('\n').toStdString();
                EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
                if (state.shot == SetupShot::warning) {
                    const auto *choose = probe.find(QStringLiteral("pin-setup-choose-another"));
                    const auto *keep = probe.find(QStringLiteral("pin-setup-keep"));
                    const auto *notice = probe.find(QStringLiteral("pin-setup-notice"));
                    ASSERT_TRUE(choose && keep && notice);
                    EXPECT_GT(choose->rect.top(), notice->rect.bottom()) << "the choices under the notice";
                    EXPECT_NEAR(choose->rect.center().y(), keep->rect.center().y(), 2) << "side by side";
                    // The focus ring is drawn around the button, so a parent that clips its
                    // content could cut it off.
                    EXPECT_TRUE(test::clippedRing(w.item("pin-setup-choose-another")).isEmpty());
                }
                shots << test::saveScreenshot(w.ui.window(),
                                              QStringLiteral("pin-setup-%1-%2-%3")
                                                  .arg(QString::fromLatin1(state.name), QString::fromLatin1(shape.name),
                                                       QString::fromLatin1(language)));
            }
        }
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("pin-setup-sheet"), 6).isEmpty());
}

TEST(ParentalSettingsWindow, Screenshots)
{
    QStringList shots;
    const struct {
        SettingsShot shot;
        const char *name;
    } states[] = {{SettingsShot::setup, "setup"},
                  {SettingsShot::on, "on"},
                  {SettingsShot::lockout, "lockout"},
                  {SettingsShot::error, "error"}};
    for (const char *language : {"en", "fr", "ar"}) {
        for (const auto &shape : kParentalShapes) {
            for (const auto &state : states) {
                // Four states in the wide shape and two in each of the others: 8 pictures for each
                // language, 24 in all.
                const bool all = std::string(shape.name) == "wide";
                if (!all && state.shot != SettingsShot::setup && state.shot != SettingsShot::on)
                    continue;
                SCOPED_TRACE(std::string(language) + " " + shape.name + " " + state.name);
                ParentalWindow w({.language = language,
                                  .formFactor = shape.formFactor,
                                  .size = shape.size,
                                  .withPin = state.shot == SettingsShot::on || state.shot == SettingsShot::lockout,
                                  .failingLoad = state.shot == SettingsShot::error});
                // The wrong tries come before the page is opened, so it has the lockout to show
                // from the start. They need the PIN set by the constructor.
                if (state.shot == SettingsShot::lockout) {
                    for (int i = 0; i < 5; ++i)
                        runTask(w.parental->verifyPinQueued(QStringLiteral("0000"), std::nullopt,
                                                            PinPurpose::parentalSettings));
                }
                w.openSettings();
                // Compared as a std::string, because comparing two character pointers would
                // compare addresses and not the text.
                PARENTAL_WAIT(w.body() ==
                              QString::fromLatin1(state.name == std::string("lockout") ? "on" : state.name));
                if (state.shot == SettingsShot::lockout) {
                    PARENTAL_WAIT(w.visible("parental-lockout"));
                }
                w.settle();
                QTest::qWait(300);
                w.settle();
                const UiProbe probe(w.ui.window());
                EXPECT_TRUE(probe.missingGlyphs().isEmpty()) << probe.missingGlyphs().join('\n').toStdString();
                EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
                const auto *column = probe.find(QStringLiteral("parental-settings-column"));
                ASSERT_TRUE(column);
                EXPECT_LE(column->rect.width(), 720);
                // Checked for each language and shape, since a translation can be longer than the
                // English text and the narrow window leaves less room.
                if (state.shot == SettingsShot::setup) {
                    EXPECT_FALSE(w.item("parental-setup-text")->property("truncated").toBool());
                }
                if (state.shot == SettingsShot::on) {
                    for (const char *key : {"parental-adult-lock", "parental-change-pin", "parental-turn-off"})
                        EXPECT_TRUE(test::clippedRing(w.item(key)).isEmpty()) << key;
                    // Arabic reads from right to left, so the header is mirrored: the back button
                    // has to be to the right of the title there and to its left in English and
                    // French.
                    const bool rtl = std::string(language) == "ar";
                    const auto *title = probe.find(QStringLiteral("parental-header-title"));
                    const auto *back = probe.find(QStringLiteral("parental-header-back"));
                    ASSERT_TRUE(title && back);
                    if (rtl)
                        EXPECT_GT(back->rect.left(), title->rect.left());
                    else
                        EXPECT_LT(back->rect.left(), title->rect.left());
                }
                shots << test::saveScreenshot(w.ui.window(),
                                              QStringLiteral("parental-%1-%2-%3")
                                                  .arg(QString::fromLatin1(state.name), QString::fromLatin1(shape.name),
                                                       QString::fromLatin1(language)));
            }
        }
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("parental-sheet"), 4).isEmpty());
}

#undef PARENTAL_WAIT
#undef PARENTAL_FOCUS

} // namespace
} // namespace torvel
