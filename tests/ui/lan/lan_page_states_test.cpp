// Both LAN pages' states without a window, over a real session controller
// (loopback servers, a hand-moved clock): the setters tell only a change;
// the start waits for the first frame, then for the firewall gate, asked
// once at a time, and a declined or failing gate starts nothing; closing the
// page stops the session; the background stops a waiting or starting session
// and the return starts a new one, once. Then what only the backup page
// has: its review setters without a review, and where "Done" goes.

#include "ui/lan/lan_backup_screen.h"
#include "ui/lan/pairing_screen.h"

#include "frame/async/async_completer.h"
#include "frame/l10n/l10n_bridge.h"
#include "lan/support/lan_session_fixture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>

namespace lan_page_states_tests {

using namespace torvel;
using test::waitUntil;

// How a test drives each page.
template <typename Page>
struct LanPageDriver;

// Lets the typed tests treat both pages alike: the pairing page takes the services directly, with
// a LanMode.
template <>
struct LanPageDriver<PairingPage> {
    static void open(PairingPage &page, PairingScreenServices services)
    {
        page.open(std::move(services), LanMode::addPlaylist);
    }
    static void start(PairingPage &page) { page.session()->start(); }
    static QString declinedBody(const PairingPage &page) { return page.session()->panel().key; }
    // Compared with the key of the panel shown once the gate has said no, so it has to match the
    // page's own string exactly.
    static constexpr const char *kDeclinedKey = "pairing-not-running";
};

// The backup page takes the same pairing services wrapped in its own struct, with a direction
// instead of a mode. Its declined panel has a key of its own.
template <>
struct LanPageDriver<LanBackupPage> {
    static void open(LanBackupPage &page, PairingScreenServices services)
    {
        LanBackupScreenServices backup;
        backup.pairing = std::move(services);
        page.open(std::move(backup), LanBackupDirection::export_);
    }
    static void start(LanBackupPage &page) { page.session()->start(); }
    static QString declinedBody(const LanBackupPage &page) { return page.session()->panel().key; }
    static constexpr const char *kDeclinedKey = "lan-backup-not-running";
};

// The firewall gate as the test answers it: each question waits for
// `answer` (or raises with `fails`).
struct LanGateDesk {
    int asked = 0;
    bool fails = false;
    // Shared by every question asked until answerGate puts a new one in its place.
    CompleterPtr open = makeCompleter();
    // Read only after the completer fires, as is `fails`, so both must be set before the question
    // is released.
    bool answer = true;
};

// Takes the desk by value so that the coroutine frame keeps it alive while suspended. A QCoro task
// runs at once up to its first suspension, so `asked` has already risen when the call returns and
// tests can check it without waiting.
QCoro::Task<bool> lanGateDeskAnswer(std::shared_ptr<LanGateDesk> desk)
{
    ++desk->asked;
    // Keeps its own copy because answerGate replaces desk->open before completing the old one.
    // This question stays tied to the completer that was current when it was asked.
    const CompleterPtr open = desk->open;
    co_await awaitCompleter(open);
    // Checked before the answer: with `fails` set, the value given to answerGate is never looked
    // at.
    if (desk->fails)
        throw std::runtime_error("the firewall tool is gone");
    co_return desk->answer;
}

// Stands in for the page's surroundings: `frames` holds what the page wants to run after its first
// frame, and `gate` holds back the firewall answer. A start therefore moves only when a test calls
// drawFirstFrame and then answerGate.
template <typename Page>
class LanPageStates : public test::LanSessionFixture {
protected:
    using Driver = LanPageDriver<Page>;

    std::shared_ptr<LanGateDesk> gate = std::make_shared<LanGateDesk>();
    std::vector<std::function<void()>> frames;

    void SetUp() override { makeController(); }

    // Opens the page over the fixture's controller; nothing starts before
    // the first frame.
    void open(Page &page)
    {
        PairingScreenServices s;
        // An empty owner with a raw pointer makes a shared_ptr that owns nothing. The fixture
        // keeps the controller, so it survives a closed page and can still be asked for its state,
        // but a page must not outlive the fixture.
        s.controller = std::shared_ptr<LanSessionController>(std::shared_ptr<LanSessionController>(), controller.get());
        s.clock = clock;
        s.formFactor = FormFactor::desktop;
        s.firewallGate = [desk = gate] { return lanGateDeskAnswer(desk); };
        // Only stores the call. Nothing runs it until drawFirstFrame does.
        s.afterFrame = [this](std::function<void()> call) { frames.push_back(std::move(call)); };
        Driver::open(page, std::move(s));
    }
    // Runs the stored call but leaves it in `frames`. A test that opens a second page has to clear
    // the vector first, or the size would be 2 here.
    void drawFirstFrame()
    {
        ASSERT_EQ(frames.size(), 1u);
        frames.front()();
    }
    void answerGate(bool answer)
    {
        gate->answer = answer;
        const CompleterPtr asked = gate->open;
        // The new completer goes in before the old one completes, so a question asked as a result
        // of this answer waits for the next answerGate instead of finding a completer already
        // done.
        gate->open = makeCompleter();
        asked->complete();
    }
    bool waitState(LanUiState state)
    {
        // The stop and the start finish asynchronously, so the state is awaited rather than read
        // once.
        return waitUntil([&] { return controller->state() == state; });
    }
    // Opened, started and waiting for a phone.
    void openWaiting(Page &page)
    {
        open(page);
        drawFirstFrame();
        answerGate(true);
        ASSERT_TRUE(waitState(LanUiState::waiting));
    }
};

using LanPageTypes = ::testing::Types<PairingPage, LanBackupPage>;
// Runs each TYPED_TEST below once per page type. The fixture is then a dependent base, which is
// why the test bodies reach its members through `this->`.
TYPED_TEST_SUITE(LanPageStates, LanPageTypes);

TYPED_TEST(LanPageStates, TheSettersTellOnlyAChange)
{
    TypeParam page;
    // What the page tells: its location, its texts and its session's redraws.
    int changed = 0;
    const auto count = [&changed] { ++changed; };
    QObject::connect(&page, &ScreenPage::pageChanged, count);
    QObject::connect(&page, &ScreenPage::textsChanged, count);
    // The two pages have different session classes, so the signal's class is taken from the type
    // session() returns.
    QObject::connect(page.session(), &std::remove_pointer_t<decltype(page.session())>::changed, count);
    page.setPageLocation(QStringLiteral("/somewhere"));
    page.setPageLocation(QStringLiteral("/somewhere"));
    // Two calls with one value give one signal across all three connections. The texts below add
    // one more in the same way, which makes 2.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(page.pageLocation(), QStringLiteral("/somewhere"));
    // Declared after the page and so destroyed before it, while the page holds only a pointer to
    // it. The null passed below comes before that.
    L10nTexts french(AppLanguage::fr, nullptr);
    page.setTexts(&french);
    page.setTexts(&french);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(page.texts(), &french);
    this->openWaiting(page);
    // Opening and starting may have raised the count by any amount, so the next check compares
    // with this value and asks for a rise, not an exact number.
    const int before = changed;
    page.setTexts(nullptr);
    EXPECT_GT(changed, before) << "an open page redraws in the new language";
    page.setPageLocation(QStringLiteral("/somewhere"));
    EXPECT_EQ(page.pageLocation(), QStringLiteral("/somewhere"));
}

TYPED_TEST(LanPageStates, TheStartWaitsForTheFrameThenForTheGateAskedOnceAtATime)
{
    using Driver = typename TestFixture::Driver;
    TypeParam page;
    this->open(page);
    // Gives anything already queued a chance to run, so that the zero below shows the start really
    // waits for the frame.
    QCoreApplication::processEvents();
    EXPECT_EQ(this->gate->asked, 0) << "nothing before the first frame";
    EXPECT_EQ(this->controller->state(), LanUiState::idle);
    this->drawFirstFrame();
    EXPECT_EQ(this->gate->asked, 1);
    // The first question is still unanswered here, so a second start must neither ask again nor
    // disturb the one under way.
    Driver::start(page);
    EXPECT_EQ(this->gate->asked, 1) << "a start while the gate is asked does nothing";
    this->answerGate(true);
    ASSERT_TRUE(this->waitState(LanUiState::waiting));
    EXPECT_FALSE(page.session()->startDeclined());
    EXPECT_EQ(page.session()->bodyName(), QStringLiteral("waiting"));
    EXPECT_FALSE(page.code()->code().isEmpty());
}

TYPED_TEST(LanPageStates, ADeclinedOrFailingGateStartsNothing)
{
    using Driver = typename TestFixture::Driver;
    {
        TypeParam page;
        this->open(page);
        this->drawFirstFrame();
        this->answerGate(false);
        // The controller is idle both before and after a refusal, so its state cannot show that
        // the answer has arrived. The declined flag can.
        ASSERT_TRUE(waitUntil([&] { return page.session()->startDeclined(); }));
        EXPECT_EQ(this->controller->state(), LanUiState::idle);
        EXPECT_EQ(page.session()->bodyName(), QStringLiteral("panel"));
        EXPECT_EQ(Driver::declinedBody(page), QString::fromLatin1(Driver::kDeclinedKey));

        // The panel's "Try again" asks once more and starts.
        page.run(QStringLiteral("start"));
        EXPECT_EQ(this->gate->asked, 2);
        this->answerGate(true);
        ASSERT_TRUE(this->waitState(LanUiState::waiting));
        EXPECT_FALSE(page.session()->startDeclined());
    }
    // Leaving the block closed the page, and its session stops asynchronously. The next page uses
    // the same controller, so it has to be idle before that page opens.
    ASSERT_TRUE(this->waitState(LanUiState::idle));
    this->frames.clear();
    {
        TypeParam page;
        this->open(page);
        this->drawFirstFrame();
        this->gate->fails = true;
        this->answerGate(true);
        // A raised error leaves neither a declined flag nor a new controller state, so the end of
        // `starting` is the only sign that it was handled.
        ASSERT_TRUE(waitUntil([&] { return !page.session()->starting(); }));
        EXPECT_FALSE(page.session()->startDeclined()) << "a failing gate is no answer";
        EXPECT_EQ(this->controller->state(), LanUiState::idle);
        // It can be asked again.
        this->gate->fails = false;
        Driver::start(page);
        // The desk counts across both pages: the refusal, the retry, the failure and this start
        // make 4.
        EXPECT_EQ(this->gate->asked, 4);
        this->answerGate(true);
        ASSERT_TRUE(this->waitState(LanUiState::waiting));
    }
}

TYPED_TEST(LanPageStates, ClosingThePageStopsTheSession)
{
    {
        TypeParam page;
        this->openWaiting(page);
        ASSERT_TRUE(this->controller->isRunning());
    }
    // The page's destruction at the end of the block is what triggers the stop; no test code calls
    // it.
    EXPECT_TRUE(this->waitState(LanUiState::idle));
    EXPECT_FALSE(this->controller->isRunning());
}

TYPED_TEST(LanPageStates, TheBackgroundStopsAWaitingSessionAndTheReturnStartsANewOneOnce)
{
    TypeParam page;
    this->openWaiting(page);
    // Kept to prove that the return brings a new session with a new code, not the old one resumed.
    const QString firstCode = page.code()->code();
    page.didChangeAppLifecycleState(PairingLifecycle::paused);
    ASSERT_TRUE(this->waitState(LanUiState::idle));
    EXPECT_TRUE(page.session()->restartOnResume());
    // By now the session is idle. A second background state must not take that for "nothing to
    // restart" and drop the flag set by the first.
    page.didChangeAppLifecycleState(PairingLifecycle::hidden);
    EXPECT_TRUE(page.session()->restartOnResume()) << "already in the background";
    page.didChangeAppLifecycleState(PairingLifecycle::inactive);

    page.didChangeAppLifecycleState(PairingLifecycle::resumed);
    // The flag is used up by the return itself, before the gate answers, so the second `resumed`
    // below finds nothing to restart and the count stays at 2.
    EXPECT_FALSE(page.session()->restartOnResume());
    EXPECT_EQ(this->gate->asked, 2) << "the return starts behind the gate again";
    this->answerGate(true);
    ASSERT_TRUE(this->waitState(LanUiState::waiting));
    EXPECT_NE(page.code()->code(), firstCode);
    page.didChangeAppLifecycleState(PairingLifecycle::resumed);
    EXPECT_EQ(this->gate->asked, 2) << "once";
}

TYPED_TEST(LanPageStates, TheBackgroundWhileTheGateIsAskedRestartsOnReturnAndAnEndedSessionDoesNot)
{
    {
        TypeParam page;
        this->open(page);
        this->drawFirstFrame();
        // The gate has not answered, so the controller has never left idle. The restart has to be
        // remembered from the page's pending start, not from the controller's state.
        page.didChangeAppLifecycleState(PairingLifecycle::paused);
        EXPECT_TRUE(page.session()->restartOnResume()) << "still starting";
    }
    this->frames.clear();
    {
        // No network: a session that ended is not started again.
        this->candidatesNow.clear();
        TypeParam page;
        this->open(page);
        this->drawFirstFrame();
        // The first page's question was never answered, so the second page's question took the
        // same completer. This answer also releases the earlier one if it is still pending, after
        // its page is gone.
        this->answerGate(true);
        ASSERT_TRUE(this->waitState(LanUiState::noNetwork));
        page.didChangeAppLifecycleState(PairingLifecycle::paused);
        EXPECT_FALSE(page.session()->restartOnResume());
        // Taken as it stands, since the first page's question is counted too; only the absence of
        // a further one matters.
        const int asked = this->gate->asked;
        page.didChangeAppLifecycleState(PairingLifecycle::resumed);
        EXPECT_EQ(this->gate->asked, asked);
        EXPECT_EQ(this->controller->state(), LanUiState::noNetwork) << "the panel stays";
    }
}

// What only the backup page has.
class LanBackupPageState : public LanPageStates<LanBackupPage> {};

// Builds the services by hand because the fixture's open() sets no navigation callbacks and the
// driver always picks the export direction.
TEST_F(LanBackupPageState, TheReviewSettersDoNothingWithoutAReviewAndDoneGoesBackOrToBackupAndRestore)
{
    LanBackupPage page;
    QStringList went;
    bool canGoBack = false;
    int backs = 0;
    {
        PairingScreenServices s;
        s.controller = std::shared_ptr<LanSessionController>(std::shared_ptr<LanSessionController>(), controller.get());
        s.clock = clock;
        s.firewallGate = [desk = gate] { return lanGateDeskAnswer(desk); };
        s.afterFrame = [this](std::function<void()> call) { frames.push_back(std::move(call)); };
        // The result decides where "Done" leads: true means the page was left by going back, false
        // makes it go to a fixed location. `canGoBack` is read at each call, so the test can
        // change it later.
        s.goBack = [&] {
            ++backs;
            return canGoBack;
        };
        s.go = [&](QString location) { went << location; };
        LanBackupScreenServices backup;
        backup.pairing = std::move(s);
        page.open(std::move(backup), LanBackupDirection::import);
    }
    drawFirstFrame();
    answerGate(true);
    ASSERT_TRUE(waitState(LanUiState::waiting));
    EXPECT_EQ(page.session()->directionName(), QStringLiteral("import"));

    // The mode can be chosen before any backup has arrived, unlike the settings switch below,
    // which stays off.
    page.review()->setModeIndex(int(RestoreMode::replace));
    EXPECT_EQ(page.review()->restoreMode(), RestoreMode::replace);
    // Neither 7 nor -1 is a mode, so both are ignored and the earlier choice stays; they are not
    // clamped or reset to a default.
    page.review()->setModeIndex(7);
    page.review()->setModeIndex(-1);
    EXPECT_EQ(page.review()->restoreMode(), RestoreMode::replace) << "no such mode";
    page.review()->setIncludeSettings(true);
    EXPECT_FALSE(page.review()->includeSettings()) << "no backup, no settings switch";
    EXPECT_FALSE(page.review()->settingsSwitchShown());
    // With nothing to review, neither call may start a restore or end the session, which is still
    // waiting for a phone.
    page.review()->restore();
    page.review()->reject();
    EXPECT_FALSE(page.review()->restoreRunning());
    EXPECT_EQ(page.session()->bodyName(), QStringLiteral("waiting"));

    // Goes through the page's named action, while the second time calls the session directly.
    // Going back is tried first both times: `backs` reaches 2, but `went` stays at one entry
    // because the second attempt succeeds.
    page.run(QStringLiteral("finish"));
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(went, QStringList{QStringLiteral("/settings/backup")}) << "nowhere to go back to";
    canGoBack = true;
    page.session()->finish();
    EXPECT_EQ(backs, 2);
    EXPECT_EQ(went.size(), 1);
}

} // namespace lan_page_states_tests
