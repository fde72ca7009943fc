// The PIN prompt page in a real window over the real parental service (the
// harness's database file with a PIN set, a hand-moved clock and ticker),
// asked through the application's prompt on the router: wrong PINs and the
// lockout, the keypad by digits, arrows and the mouse, the page's
// locations, a check that fails, the category pane asking before it opens
// a locked category, and screenshots of every state in English, French and
// Arabic on a desktop and a television.

#include "ui/settings/pin_dialog_page.h"
#include "ui/settings/pin_prompt.h"

#include "data/database_providers.h"
#include "frame/app_clock.h"
#include "frame/credential_crypto.h"
#include "frame/log.h"
#include "frame/settings/settings_providers.h"
#include "parental/parental_providers.h"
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
#include "ui/support/window_checks.h"

#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using namespace std::chrono_literals;
using test::KeyScript;
using test::runTask;
using test::UiHarness;
using test::UiProbe;
using test::waitUntil;

// The service's clock and the ticker both start here; PinWindow::wait() moves them by equal steps.
constexpr qint64 kStartMs = 1'765'000'000'000;

// The direction marks the notices put round numbers and times; a comparison without them would
// fail though the text looks the same.
QString isolatedLtr(const QString &s) { return QChar(0x2066) + s + QChar(0x2069); }

// A settings table whose writes can be held (the check stays running) or
// made to fail, for the states a database file cannot be held in.
class HeldSettingsTable : public test::MemorySettingsTable {
public:
    // While this is set, a write waits on it before it touches the table. Completing it lets the
    // write go on.
    CompleterPtr hold;
    QCoro::Task<void> upsertSetting(QString key, QString valueJson) override
    {
        if (hold) {
            // The copy keeps the completer alive across the wait, even if the test replaces or
            // clears hold in the meantime.
            const CompleterPtr held = hold;
            co_await awaitCompleter(held);
        }
        // Called after the wait, so a held write has changed nothing in the table until it is
        // released.
        auto write = test::MemorySettingsTable::upsertSetting(std::move(key), std::move(valueJson));
        co_await std::move(write);
    }
};

struct Answer {
    std::optional<bool> value;
};

// Takes its arguments by value because it goes on waiting after ask() or askForCategory() has
// returned.
QCoro::Task<void> collectAnswer(QCoro::Task<bool> asked, std::shared_ptr<Answer> answer)
{
    const bool value = co_await std::move(asked);
    answer->value = value;
}

struct PinOptions {
    const char *language = "en";
    FormFactor formFactor = FormFactor::desktop;
    QSize size{1280, 720};
    // When false, no PIN is stored and the prompt answers true without staying open.
    bool withPin = true;
    // The service keeps its settings in a held table instead of the file.
    bool heldSettings = false;
};

// One window over the application's container and the real parental service, with the PIN 1234
// unless told otherwise. A test asks through ask() or askForCategory(), acts with keys() and
// click(), and reads the screen back by item key through a UiProbe. The order of the members
// matters: the initialisers of heldStore and ui use table, nowMs and ticker, which must therefore
// be declared above them.
struct PinWindow {
    // Shared, because the time source in the container holds its own copy of the pointer and reads
    // the value at each call.
    std::shared_ptr<qint64> nowMs = std::make_shared<qint64>(kStartMs);
    std::shared_ptr<test::ManualTimerClock> ticker = std::make_shared<test::ManualTimerClock>(kStartMs);
    std::shared_ptr<HeldSettingsTable> table = std::make_shared<HeldSettingsTable>();
    // Built for every window, but handed to the container only when heldSettings is set.
    std::shared_ptr<SettingsStore> heldStore;
    UiHarness ui;
    std::shared_ptr<ParentalController> parental;
    std::vector<QCoro::Task<void>> asks;

    // Static, because it runs while the members are still being initialised; it gets what it needs
    // as arguments.
    static std::vector<ProviderOverride> overridesFor(const PinOptions &o, std::shared_ptr<qint64> now,
                                                      std::shared_ptr<test::ManualTimerClock> ticker,
                                                      std::shared_ptr<SettingsStore> held)
    {
        // The service's time, the hasher and the prompt's clock are replaced, and the prompt that
        // opens a page on the router takes the place of the default, which refuses everything.
        std::vector<ProviderOverride> out{
            nowSourceProvider().overrideWithValue(
                std::make_shared<TimeSource>([now] { return utcFromMicros(*now * 1000); })),
            // Cheap hashes: the lowest iteration count the stored form admits.
            pinHasherProvider().overrideWithValue(std::make_shared<PinHasher>(1000, secureRandomBytes)),
            pinPromptClockProvider().overrideWithValue(ticker),
            pinPromptOnTheRouter(),
        };
        if (o.heldSettings)
            out.push_back(settingsStoreProvider().overrideWithValue(held));
        return out;
    }

    // The held table's store, loaded with the language before the window reads it.
    static std::shared_ptr<SettingsStore> loadedStore(const std::shared_ptr<HeldSettingsTable> &table,
                                                      const PinOptions &o)
    {
        auto store = std::make_shared<SettingsStore>(table);
        if (o.heldSettings) {
            // The table holds JSON text, so the quotes belong to the value: en is stored as "en"
            // with its quotes.
            table->rows["locale"] = QStringLiteral("\"%1\"").arg(QString::fromLatin1(o.language));
            runTask(store->load());
        }
        return store;
    }

    explicit PinWindow(PinOptions o = {})
        : heldStore(loadedStore(table, o)),
          ui(test::inLanguage(o.language, {.formFactor = o.formFactor,
                                           .location = QStringLiteral("/home"),
                                           .overrides = overridesFor(o, nowMs, ticker, heldStore)}))
    {
        ui.window()->resize(o.size);
        parental = ui.container().read(parentalControllerProvider());
        // The PIN is set after the service has loaded and before a test can ask for anything.
        EXPECT_TRUE(waitUntil([&] { return parental->isLoaded(); }));
        if (o.withPin)
            runTask(parental->setPin(QStringLiteral("1234")));
        settle();
    }
    ~PinWindow()
    {
        // A check that is still held is released and given time to finish here, while the window,
        // the container and the service exist; the members are destroyed after this body.
        if (table->hold)
            table->hold->complete();
        settle();
    }
    void settle()
    {
        test::settle();
        ui.settle();
        // Real time for short timers to fire; the second ui.settle() then takes in what they
        // changed.
        QTest::qWait(20);
        ui.settle();
    }
    // A locked (adult) category asks the service to open it, as the screens do.
    std::shared_ptr<Answer> askForCategory(const QString &name)
    {
        auto answer = std::make_shared<Answer>();
        asks.push_back(collectAnswer(
            parental->ensureCategoryUnlocked({41, Section::live, 7, QStringLiteral("x"), name, true}), answer));
        settle();
        return answer;
    }
    // A wrong PIN typed, and its answer waited for.
    void typeWrongPin()
    {
        // Read before typing, because the sign of a wrong answer is that this number has grown.
        const int before = dotsGeneration();
        keys("9 9 9 9");
        EXPECT_TRUE(waitUntil([&] {
            // Two outcomes end the wait. An ordinary wrong PIN raises the error generation; the
            // one that starts the lockout turns the digits off and moves the focus to Cancel. The
            // disabled 5 key is not enough alone, since the digits are also off while a check
            // runs.
            return dotsGeneration() > before || (!item("pin-keypad-5")->isEnabled() && focus() == u"pin-keypad-cancel");
        }));
        settle();
    }
    // Goes straight to the prompt, with no service deciding first whether a question is needed.
    std::shared_ptr<Answer> ask(PinPurpose purpose, std::optional<qint64> categoryId = std::nullopt)
    {
        auto answer = std::make_shared<Answer>();
        auto prompt = ui.container().read(pinPromptProvider());
        asks.push_back(collectAnswer((*prompt)(purpose, categoryId), answer));
        settle();
        return answer;
    }
    bool onPinPage() const { return ui.router().location().startsWith(u"/parental/unlock"); }
    // Empty both for an item that is not there and for one without text, so an empty result does
    // not prove that the item exists.
    QString text(const char *key) const
    {
        const UiProbe probe(ui.window());
        const auto *item = probe.find(QString::fromLatin1(key));
        return item && item->text ? *item->text : QString();
    }
    QString notice() const { return text("pin-notice-text"); }
    QString focus() const { return UiProbe(ui.window()).focusKey(); }
    void keys(const char *script)
    {
        KeyScript(ui.window()).send(QString::fromLatin1(script));
        settle();
    }
    // Both clocks move on together, the ticker a second at a time.
    void wait(std::chrono::seconds by)
    {
        for (auto s = 0s; s < by; ++s) {
            *nowMs += 1000;
            // Ticks after the service's time has moved, so the countdown is worked out from the
            // new second.
            ticker->advance(1s);
        }
        settle();
    }
    QQuickItem *item(const char *key) const { return UiProbe(ui.window()).item(QString::fromLatin1(key)); }
    // Indices run along the pad row by row: 0 to 8 are the keys 1 to 9, then 9 is Delete, 10 is 0
    // and 11 is Cancel.
    void focusKey(int index)
    {
        QMetaObject::invokeMethod(item("pin-keypad"), "focusKey", Q_ARG(QVariant, index));
        settle();
    }
    void click(const char *key)
    {
        const UiProbe probe(ui.window());
        const auto *found = probe.find(QString::fromLatin1(key));
        ASSERT_TRUE(found) << key;
        // A real mouse press at the middle of the item as laid out, so its place in the window is
        // tested along with its handler.
        QTest::mouseClick(ui.window(), Qt::LeftButton, {}, found->rect.center().toPoint());
        settle();
    }
    // Needs the PIN page on screen, since the number is read from its row of dots.
    int dotsGeneration() const { return item("pin-dots")->property("errorGeneration").toInt(); }
};

TEST(PinScreenWindow, WrongPinsThenTheLockoutThenTheRightPinByArrows)
{
    PinWindow w;
    auto answer = w.ask(PinPurpose::parentalSettings);
    ASSERT_TRUE(w.onPinPage()) << w.ui.router().location().toStdString();
    EXPECT_EQ(w.ui.router().location(), QStringLiteral("/parental/unlock?purpose=parentalSettings"));
    EXPECT_EQ(w.text("pin-panel-title"), QStringLiteral("Enter your PIN"));
    EXPECT_EQ(w.item("pin-panel-title")->property("font").value<QFont>().pixelSize(), 24) << "the headline's size";
    EXPECT_TRUE(w.item("pin-panel-title")->property("font").value<QFont>().bold());
    EXPECT_EQ(w.text("pin-panel-message"), QStringLiteral("Confirm it's you to change parental settings."));
    // A new page starts on the 5, the middle of the pad, and the arrow scripts count their steps
    // from there.
    ASSERT_TRUE(waitUntil([&] { return w.focus() == u"pin-keypad-5"; })) << w.focus().toStdString();
    // With nothing to say the notice is hidden, not just empty.
    EXPECT_FALSE(UiProbe(w.ui.window()).find(QStringLiteral("pin-notice"))->visible);

    for (int left : {4, 3, 2, 1}) {
        // Three digits first and the fourth on its own: the count of 3 can be seen only before the
        // fourth starts the check, after which the dots are emptied.
        w.keys("9 9 9");
        EXPECT_EQ(w.item("pin-dots")->property("count").toInt(), 3);
        w.keys("9");
        ASSERT_TRUE(waitUntil([&] { return w.notice().startsWith(u"Wrong PIN"); })) << w.notice().toStdString();
        EXPECT_EQ(w.notice(), left == 1 ? QStringLiteral("Wrong PIN. 1 try left before a short wait.")
                                        : QStringLiteral("Wrong PIN. ") + isolatedLtr(QString::number(left)) +
                                              " tries left before a short wait.");
        EXPECT_EQ(w.dotsGeneration(), 5 - left);
        EXPECT_EQ(w.item("pin-dots")->property("count").toInt(), 0);
    }
    w.keys("9 9 9 9");
    ASSERT_TRUE(waitUntil([&] { return w.notice().startsWith(u"Too many"); })) << w.notice().toStdString();
    EXPECT_EQ(w.notice(), QStringLiteral("Too many tries. Try again in ") + isolatedLtr("0:30"));
    ASSERT_TRUE(waitUntil([&] { return w.focus() == u"pin-keypad-cancel"; })) << w.focus().toStdString();
    for (const char *key : {"pin-keypad-1", "pin-keypad-5", "pin-keypad-0", "pin-keypad-delete"})
        EXPECT_FALSE(w.item(key)->isEnabled()) << key;
    EXPECT_TRUE(w.item("pin-keypad-cancel")->isEnabled());
    // The keys that Up and Left could reach are disabled, so the focus must stay; the 1 tries to
    // type from the keyboard during the lockout.
    w.keys("Up Left 1");
    EXPECT_EQ(w.focus(), QStringLiteral("pin-keypad-cancel")) << "only Cancel takes the focus";
    EXPECT_EQ(w.item("pin-dots")->property("count").toInt(), 0);

    w.wait(29s);
    // 29 of the 30 seconds are over. The last second still counts as locked, and the next one
    // frees the pad.
    EXPECT_EQ(w.notice(), QStringLiteral("Too many tries. Try again in ") + isolatedLtr("0:01"));
    w.wait(1s);
    ASSERT_TRUE(waitUntil([&] { return w.focus() == u"pin-keypad-5"; })) << w.focus().toStdString();
    EXPECT_EQ(w.notice(), QString());

    // 1 2 3 4 on the pad: Up to 2, Left to 1, then Right, Right, Down, Left, Left.
    w.keys("Up Left Return Right Return Right Return Down Left Left");
    // The end of the lockout put the focus on 5, where the script began. Its three Returns pressed
    // 1, 2 and 3, then Down led to 6 and the two Lefts to 4. The last press is sent apart, because
    // it completes the PIN and closes the page.
    EXPECT_EQ(w.focus(), QStringLiteral("pin-keypad-4"));
    EXPECT_EQ(w.item("pin-dots")->property("count").toInt(), 3);
    w.keys("Return");
    ASSERT_TRUE(waitUntil([&] { return answer->value.has_value(); }));
    EXPECT_TRUE(*answer->value);
    EXPECT_FALSE(w.onPinPage());
}

TEST(PinScreenWindow, ArrowsStayOnThePadAndItIsLaidOutLeftToRightInEveryLanguage)
{
    // The starting index, an arrow, and the key that must have the focus afterwards. Seven rows
    // push against an edge and must stay put, such as Right on 3 (index 2) or Up on 1 (index 0);
    // the others move inside the pad, such as Down from 5 (index 4) to 8.
    const struct {
        int from;
        const char *key;
        const char *to;
    } rows[] = {
        {2, "Right", "pin-keypad-3"},       {5, "Right", "pin-keypad-6"}, {8, "Right", "pin-keypad-9"},
        {11, "Right", "pin-keypad-cancel"}, {10, "Down", "pin-keypad-0"}, {9, "Up", "pin-keypad-7"},
        {0, "Right", "pin-keypad-2"},       {0, "Left", "pin-keypad-1"},  {0, "Up", "pin-keypad-1"},
        {4, "Down", "pin-keypad-8"},        {11, "Left", "pin-keypad-0"}, {9, "Right", "pin-keypad-0"},
    };
    // Arabic reads right to left, yet the digits keep their usual order, so the same rows must
    // hold in both languages.
    for (const char *language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        PinWindow w({.language = language});
        w.ask(PinPurpose::changeLocks);
        ASSERT_TRUE(waitUntil([&] { return w.focus() == u"pin-keypad-5"; })) << w.focus().toStdString();
        for (const auto &row : rows) {
            // Sets the start afresh, so a failing row does not upset the next one.
            w.focusKey(row.from);
            w.keys(row.key);
            EXPECT_EQ(w.focus(), QString::fromLatin1(row.to)) << row.from << " " << row.key;
        }
        const UiProbe probe(w.ui.window());
        EXPECT_LT(probe.find(QStringLiteral("pin-keypad-1"))->rect.left(),
                  probe.find(QStringLiteral("pin-keypad-2"))->rect.left());
        EXPECT_LT(probe.find(QStringLiteral("pin-keypad-2"))->rect.left(),
                  probe.find(QStringLiteral("pin-keypad-3"))->rect.left());
        EXPECT_LT(probe.find(QStringLiteral("pin-keypad-delete"))->rect.left(),
                  probe.find(QStringLiteral("pin-keypad-cancel"))->rect.left());
        EXPECT_FALSE(probe.find(QStringLiteral("pin-keypad-1"))->mirrored);
        // The text beside the pad does follow the language: the title is mirrored in Arabic while
        // the keys above are not.
        EXPECT_EQ(probe.find(QStringLiteral("pin-panel-title"))->mirrored, std::string(language) == "ar");
        for (const auto &[key, item] : probe.items()) {
            // The grid shares the prefix of the keys but is their container, so it is left out of
            // the height check.
            if (key.startsWith(u"pin-keypad-") && key != u"pin-keypad-grid") {
                EXPECT_EQ(probe.item(key)->height(), 56) << key.toStdString();
            }
        }
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
    }
}

TEST(PinScreenWindow, CancelByMouseEscapeAndBackAnswerFalse)
{
    PinWindow w;
    // One window serves all three ways out. Each request is answered and its page gone before the
    // next is made; otherwise equal requests would share a page.
    auto clicked = w.ask(PinPurpose::disableParental);
    w.click("pin-keypad-3");
    EXPECT_EQ(w.item("pin-dots")->property("count").toInt(), 1);
    w.click("pin-keypad-delete");
    EXPECT_EQ(w.item("pin-dots")->property("count").toInt(), 0);
    w.click("pin-keypad-cancel");
    ASSERT_TRUE(waitUntil([&] { return clicked->value.has_value(); }));
    EXPECT_FALSE(*clicked->value);
    EXPECT_FALSE(w.onPinPage());

    auto escaped = w.ask(PinPurpose::disableParental);
    w.keys("Escape");
    ASSERT_TRUE(waitUntil([&] { return escaped->value.has_value(); }));
    EXPECT_FALSE(*escaped->value);

    auto back = w.ask(PinPurpose::disableParental);
    // Goes through the router as a system back would, so the page itself handles it and answers
    // false.
    EXPECT_TRUE(w.ui.router().maybePop()) << "the page takes back";
    ASSERT_TRUE(waitUntil([&] { return back->value.has_value(); }));
    EXPECT_FALSE(*back->value);
    EXPECT_EQ(w.ui.router().location(), QStringLiteral("/home"));
}

TEST(PinScreenWindow, OpenedDuringALockoutCountsDownAtOnce)
{
    PinWindow w;
    // The five wrong PINs go to the service with no page open; the page asked for later has to
    // pick up a lockout already under way.
    for (int i = 0; i < 5; ++i)
        runTask(w.parental->verifyPinQueued(QStringLiteral("0000"), std::nullopt, PinPurpose::changeLocks));
    *w.nowMs += 5000;
    w.ask(PinPurpose::changeLocks);
    ASSERT_TRUE(waitUntil([&] { return w.focus() == u"pin-keypad-cancel"; })) << w.focus().toStdString();
    // Five of the 30 seconds passed before the page opened.
    EXPECT_EQ(w.notice(), QStringLiteral("Too many tries. Try again in ") + isolatedLtr("0:25"));
    w.wait(25s);
    ASSERT_TRUE(waitUntil([&] { return w.focus() == u"pin-keypad-5"; })) << w.focus().toStdString();
}

TEST(PinScreenWindow, WithoutAStoredPinThePromptAnswersTrueAtOnce)
{
    PinWindow w({.withPin = false});
    auto answer = w.ask(PinPurpose::restoreBackup);
    ASSERT_TRUE(waitUntil([&] { return answer->value.has_value(); }));
    EXPECT_TRUE(*answer->value);
    EXPECT_FALSE(w.onPinPage());
}

TEST(PinScreenWindow, EscapeWhileCheckingAnswersFalseAndLaterDigitsAreIgnored)
{
    // A check against the database file could end before the test looks; the held table keeps it
    // running for as long as the test needs.
    PinWindow w({.heldSettings = true});
    auto answer = w.ask(PinPurpose::parentalSettings);
    // Set after the constructor has stored the PIN, so the write that is held is the one made by
    // the check.
    w.table->hold = makeCompleter();
    w.keys("9 9 9 9");
    ASSERT_TRUE(waitUntil([&] { return w.notice() == u"Checking…"; })) << w.notice().toStdString();
    EXPECT_TRUE(UiProbe(w.ui.window()).find(QStringLiteral("pin-notice-spinner"))->visible);
    // The digits are off during a check but Cancel stays on, so a slow check does not trap the
    // user on the page.
    EXPECT_FALSE(w.item("pin-keypad-5")->isEnabled());
    EXPECT_TRUE(w.item("pin-keypad-cancel")->isEnabled());
    // The 1 and the 2 arrive after Escape has already answered, and must neither type nor change
    // the answer.
    w.keys("Escape 1 2");
    ASSERT_TRUE(waitUntil([&] { return answer->value.has_value(); }));
    EXPECT_FALSE(*answer->value);
    // The check now ends with its page gone, and its late result must not bring the page back.
    w.table->hold->complete();
    w.settle();
    EXPECT_FALSE(w.onPinPage());
}

TEST(PinScreenWindow, AFailingCheckShowsTheLoadErrorAndTheNextTryWorks)
{
    PinWindow w({.heldSettings = true});
    auto answer = w.ask(PinPurpose::parentalSettings);
    w.table->failWrites = true;
    w.keys("9 9 9 9");
    // "Checking…" may show in between, so the wait skips it and ends on the final text.
    ASSERT_TRUE(waitUntil([&] { return !w.notice().isEmpty() && w.notice() != u"Checking…"; }));
    EXPECT_EQ(w.notice(), QStringLiteral("We could not load this. Check your connection and try again."));
    EXPECT_EQ(w.item("pin-dots")->property("count").toInt(), 0);
    EXPECT_TRUE(w.onPinPage());
    // The failed check left the page open and its dots empty, so the right PIN can be typed at
    // once.
    w.table->failWrites = false;
    w.keys("1 2 3 4");
    ASSERT_TRUE(waitUntil([&] { return answer->value.has_value(); }));
    EXPECT_TRUE(*answer->value);
}

TEST(PinScreenWindow, TheLocationGivesThePurposeAndTheCategory)
{
    // A categoryId of -1 stands for none. The unknown purpose "nope" falls back to openCategory
    // and keeps its category 12; a location with no purpose falls back the same way, and its id 0
    // is read as none.
    const struct {
        const char *location;
        const char *purpose;
        qint64 categoryId;
        const char *title;
        const char *message;
    } rows[] = {
        {"/parental/unlock?purpose=restoreBackup", "restoreBackup", -1, "Enter your PIN",
         "Restoring a backup replaces your data. Confirm with your PIN."},
        {"/parental/unlock?purpose=nope&categoryId=12", "openCategory", 12, "Unlock this category",
         "Enter your parental PIN to open it. It stays open until you leave the app."},
        {"/parental/unlock?categoryId=0", "openCategory", -1, "Unlock this category",
         "Enter your parental PIN to open it. It stays open until you leave the app."},
    };
    PinWindow w;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.location);
        // Pushed without the prompt, so what is tested is how the page reads its location, with no
        // request waiting behind it.
        w.ui.router().pushLocation(QString::fromLatin1(row.location));
        w.settle();
        QQuickItem *screen = w.item("pin-screen");
        auto *dialog = screen ? screen->findChild<PinDialogPage *>() : nullptr;
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->purposeName(), QString::fromLatin1(row.purpose));
        EXPECT_EQ(dialog->categoryIdOrNone(), row.categoryId);
        EXPECT_EQ(w.text("pin-panel-message"), QString::fromUtf8(row.message));
        EXPECT_EQ(w.text("pin-panel-title"), QString::fromUtf8(row.title));
        // Answers nobody: Cancel pops the page.
        w.keys("Escape");
        EXPECT_FALSE(w.onPinPage());
    }
}

TEST(PinScreenWindow, TheTraceNamesTheLocationAndThePadButNeverAKeyOrADigit)
{
    // Set before the window is built and removed once it is gone, so the trace covers the window's
    // whole life and does not run on into later tests.
    qputenv("TORVEL_UI_TRACE", "1");
    ScopedLogCapture log;
    {
        PinWindow w;
        auto answer = w.ask(PinPurpose::changeLocks);
        ASSERT_TRUE(waitUntil([&] { return w.focus() == u"pin-keypad-5"; }));
        // The 1 and 2 are pressed by arrows and Return and the 3 is typed, so both ways of
        // entering a digit run under the trace. The 4 follows apart because it closes the page.
        w.keys("Up Left Return Right Return 3");
        w.keys("4");
        ASSERT_TRUE(waitUntil([&] { return answer->value.has_value(); }));
        EXPECT_TRUE(*answer->value);
    }
    qunsetenv("TORVEL_UI_TRACE");
    const QStringList lines = log.lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("ui: location /parental/unlock?purpose=changeLocks")))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("ui: focus pin-keypad"))) << lines.join('\n').toStdString();
    for (const QString &line : lines) {
        // With its final hyphen this matches single keys such as pin-keypad-5 but not the pad's
        // own name, which the line above allows. A trace of the focused keys would spell out a PIN
        // entered with the arrows.
        EXPECT_FALSE(line.contains(u"pin-keypad-")) << line.toStdString();
        EXPECT_FALSE(line.contains(u"1234")) << line.toStdString();
    }
}

// ---- callers ----------------------------------------------------------------

void seedLockedSport(UiHarness &ui)
{
    // Fills playlist 41 with two live categories, News and Sport. The lock refers to Sport by
    // playlist, section and the external id 'd', not by its row id 4.
    std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
    for (const char *sql : {
             "INSERT INTO playlists (id, uid, kind) VALUES (41, 'p41', 'xtream')",
             "INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (41, 'live', 1, 1)",
             "INSERT INTO categories (id, playlist_id, section, ext_id, name, provider_order, user_order, hidden, "
             "first_seen_gen, last_seen_gen, item_count) VALUES "
             "(1, 41, 'live', 'a', 'News', 0, 0, 0, 1, 1, 40), "
             "(4, 41, 'live', 'd', 'Sport', 1, 1, 0, 1, 1, 12)",
             "INSERT INTO parental_locks (playlist_id, section, category_ext_id, name) VALUES (41, 'live', 'd', "
             "'Sport')",
         })
        runTask(db->execute(QString::fromUtf8(sql)));
}

TEST(PinScreenWindow, TheCategoryPaneAsksBeforeALockedCategoryOpensOncePerRun)
{
    PinWindow w;
    // The rows go in before the pane is mounted, so its first read already finds Sport locked.
    seedLockedSport(w.ui);
    auto sample = test::mountInTopPage(w.ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/kit/CategoryPaneSample.qml"),
                                       {{QStringLiteral("autofocus"), true}, {QStringLiteral("playlistId"), 41}});
    ASSERT_TRUE(sample);
    w.settle();
    QString sportRow;
    ASSERT_TRUE(waitUntil([&] {
        const UiProbe probe(w.ui.window());
        // The keys of the rows are not known beforehand, so the row is found by its label.
        // chopped(6) takes "-label" off the end, which leaves the key of the row itself.
        for (const auto &[key, item] : probe.items())
            if (key.startsWith(u"category-pane-row-") && key.endsWith(u"-label") && item.text &&
                item.text->contains(u"Sport"))
                sportRow = key.chopped(6);
        return !sportRow.isEmpty();
    })) << test::dump(UiProbe(w.ui.window())).toStdString();
    // Kept in a variable because the constData() pointers used below are valid only while it
    // lives.
    const QByteArray row = sportRow.toLatin1();
    const QString before = w.text("pane-sample-current");

    // Two quick activations give one page; Cancel keeps the old selection.
    QQuickItem *rowItem = w.item(row.constData());
    // Both taps are sent with no event loop turn between them, so the second comes before the page
    // could cover the row.
    QMetaObject::invokeMethod(rowItem, "tap");
    QMetaObject::invokeMethod(rowItem, "tap");
    w.settle();
    ASSERT_TRUE(w.onPinPage());
    EXPECT_EQ(w.ui.router().rootStack().size(), 1u) << "one page";
    // The name travels from the pane through the service to the page's title.
    EXPECT_EQ(w.text("pin-panel-title"), QStringLiteral("Unlock ") + QChar(0x2068) + "Sport" + QChar(0x2069));
    w.keys("Escape");
    EXPECT_FALSE(w.onPinPage());
    EXPECT_EQ(w.text("pane-sample-current"), before);

    // The right PIN opens it; a second time nothing is asked.
    w.click(row.constData());
    ASSERT_TRUE(w.onPinPage());
    w.keys("1 2 3 4");
    ASSERT_TRUE(waitUntil([&] { return !w.onPinPage(); }));
    w.settle();
    const QString opened = w.text("pane-sample-current");
    // The selection has moved, so the tap that raised the question is carried out after the PIN;
    // the row need not be tapped again.
    EXPECT_NE(opened, before);
    w.click(row.constData());
    EXPECT_FALSE(w.onPinPage()) << "asked once per run";

    // Leaving the application locks it again.
    w.parental->relockTemporaryUnlocks();
    w.settle();
    w.click(row.constData());
    EXPECT_TRUE(w.onPinPage());
    w.keys("Escape");
}

TEST(PinScreenWindow, RequestsWhileAPageIsOpenWaitAndShareItsAnswer)
{
    PinWindow w;
    // Two requests with the same purpose and category, and one that differs: the equal ones share
    // a page, the other waits its turn.
    auto first = w.ask(PinPurpose::openCategory, 4);
    auto same = w.ask(PinPurpose::openCategory, 4);
    auto other = w.ask(PinPurpose::changeLocks);
    EXPECT_EQ(w.ui.router().rootStack().size(), 1u);
    EXPECT_EQ(w.ui.router().location(), QStringLiteral("/parental/unlock?purpose=openCategory&categoryId=4"));
    w.keys("1 2 3 4");
    ASSERT_TRUE(waitUntil([&] { return first->value && same->value; }));
    EXPECT_TRUE(*first->value);
    EXPECT_TRUE(*same->value);
    EXPECT_FALSE(other->value) << "another purpose opens its own page afterwards";
    ASSERT_TRUE(waitUntil([&] { return w.ui.router().location() == u"/parental/unlock?purpose=changeLocks"; }))
        << w.ui.router().location().toStdString();
    // Refuses the second page alone; the two answers already given stay true.
    w.keys("Escape");
    ASSERT_TRUE(waitUntil([&] { return other->value.has_value(); }));
    EXPECT_FALSE(*other->value);
}

// ---- screenshots --------------------------------------------------------------

enum class PinShot { idle, wrong, checking, lockout, restore };

TEST(PinScreenWindow, Screenshots)
{
    QStringList shots;
    const struct {
        PinShot shot;
        const char *name;
    } states[] = {{PinShot::idle, "idle"},
                  {PinShot::wrong, "wrong"},
                  {PinShot::checking, "checking"},
                  {PinShot::lockout, "lockout"},
                  {PinShot::restore, "restore"}};
    const struct {
        const char *name;
        FormFactor formFactor;
        QSize size;
    } shapes[] = {{"wide", FormFactor::desktop, {1280, 720}},
                  {"narrow", FormFactor::desktop, {600, 900}},
                  {"tv", FormFactor::tv, {1280, 720}}};
    for (const char *language : {"en", "fr", "ar"}) {
        for (const auto &shape : shapes) {
            for (const auto &state : states) {
                // Wide windows show all five states, the narrow and television ones just idle and
                // lockout. That makes 5 + 2 + 2 = 9 pictures for a language and 27 in all.
                if (std::string(shape.name) != "wide" && state.shot != PinShot::idle && state.shot != PinShot::lockout)
                    continue;
                SCOPED_TRACE(std::string(language) + " " + shape.name + " " + state.name);
                // A new window for each picture, so that no typed digit, used try or lockout
                // carries over from the one before.
                PinWindow w({.language = language,
                             .formFactor = shape.formFactor,
                             .size = shape.size,
                             .heldSettings = state.shot == PinShot::checking});
                if (state.shot == PinShot::restore)
                    w.ask(PinPurpose::restoreBackup);
                else
                    w.askForCategory(QStringLiteral("Café Nuit"));
                ASSERT_TRUE(waitUntil([&] { return w.focus() == u"pin-keypad-5"; })) << w.focus().toStdString();
                switch (state.shot) {
                case PinShot::idle:
                case PinShot::restore: w.keys("1 2"); break;
                case PinShot::wrong:
                    // Two wrong PINs leave three tries, and the single digit after them fills one
                    // dot again.
                    w.typeWrongPin();
                    w.typeWrongPin();
                    w.keys("1");
                    break;
                case PinShot::checking:
                    // Held once the page is up, so the check started by the next four digits stays
                    // unfinished while the picture is taken. The window's destructor releases it.
                    w.table->hold = makeCompleter();
                    w.keys("9 9 9 9");
                    break;
                case PinShot::lockout:
                    // The fifth wrong PIN starts the lockout, which typeWrongPin() recognises by
                    // the focus on Cancel.
                    for (int i = 0; i < 5; ++i)
                        w.typeWrongPin();
                    ASSERT_TRUE(waitUntil([&] { return w.focus() == u"pin-keypad-cancel"; }));
                    break;
                }
                w.settle();
                QTest::qWait(400); // the dots' shake and the fades end
                w.settle();
                const UiProbe probe(w.ui.window());
                EXPECT_TRUE(probe.missingGlyphs().isEmpty()) << probe.missingGlyphs().join('\n').toStdString();
                const auto *body = probe.find(QStringLiteral("pin-panel-body"));
                const auto *card = probe.find(QStringLiteral("pin-panel-card"));
                const auto *info = probe.find(QStringLiteral("pin-panel-info"));
                ASSERT_TRUE(body && card && info);
                // Tells which layout to expect: 1280 by 720 has the card beside the text, 600 by
                // 900 has it below.
                const bool wide = shape.size.width() >= 720 && shape.size.width() > shape.size.height();
                if (wide) {
                    EXPECT_EQ(card->rect.width(), 320);
                    // At most 793 pixels; the extra one allows for rounding.
                    EXPECT_LE(body->rect.width(), 840 - 48 + 1);
                    // The two halves swap sides in Arabic: the card with the keypad stands to the
                    // left of the text, though the keys inside it keep their order.
                    if (std::string(language) == "ar")
                        EXPECT_LT(card->rect.right(), info->rect.left());
                    else
                        EXPECT_GT(card->rect.left(), info->rect.right());
                } else {
                    EXPECT_LE(body->rect.width(), 420 - 32 + 1);
                    EXPECT_GT(card->rect.top(), info->rect.bottom());
                }
                // Names follow state, shape and language, as in pin-idle-wide-en, so no two
                // pictures share a file.
                shots << test::saveScreenshot(w.ui.window(),
                                              QStringLiteral("pin-%1-%2-%3")
                                                  .arg(QString::fromLatin1(state.name), QString::fromLatin1(shape.name),
                                                       QString::fromLatin1(language)));
            }
        }
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("pin-sheet"), 5).isEmpty());
}

} // namespace
} // namespace torvel
