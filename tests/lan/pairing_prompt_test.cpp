// The rule by which the pairing page puts requests before the user, over a
// stand-in approval dialog and a real controller and server.

#include "lan/pairing_prompt.h"
#include "lan/support/lan_session_fixture.h"

#include "frame/async/async_completer.h"
#include "frame/support/qt_printers.h"
#include "support/run_task.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

namespace torvel {
namespace {

using test::runTask;
using test::spinUntil;

// The dialog waits until it is answered or its close signal comes; an
// answer is given by setting it and completing that same signal.
struct StandInApprovalDialog {
    int shows = 0;
    LanRequestPtr shown;
    qint64 timeLimitMs = 0;
    CompleterPtr close;
    // An unanswered prompt reports this value: when the close signal comes without answer(),
    // showStandIn() returns closed.
    PairingDecision next = PairingDecision::closed;
    bool answered = false;

    // Needs a dialog that has been shown, since close is null until then. The decision is stored
    // before the signal is completed, because completing it lets showStandIn() go on and read
    // next.
    void answer(PairingDecision decision)
    {
        next = decision;
        answered = true;
        close->complete();
    }
};

// Answer and withdrawal both end the same wait, and only next tells them apart. The request and
// the completer are taken by value, so they live in the coroutine while it is suspended.
QCoro::Task<std::optional<PairingDecision>> showStandIn(StandInApprovalDialog *dialog, LanRequestPtr request,
                                                        qint64 timeLimitMs, CompleterPtr close)
{
    ++dialog->shows;
    dialog->shown = request;
    dialog->timeLimitMs = timeLimitMs;
    dialog->close = close;
    // Each show starts without an answer; otherwise a prompt that is taken away would repeat the
    // decision given to the one before.
    dialog->next = PairingDecision::closed;
    dialog->answered = false;
    co_await awaitCompleter(close);
    const std::optional<PairingDecision> decision = dialog->next;
    co_return decision;
}

// Refuses every URL at once and without a network, so an approved request ends as failed. The
// count shows whether an approval got as far as the probe.
class NotAPlaylistProber final : public PlaylistProber {
public:
    int probes = 0;
    QCoro::Task<PlaylistProbeResult> probeM3uUrl(QString, bool, std::optional<QString>, CancelToken) override
    {
        ++probes;
        co_return PlaylistProbeResult::of(PlaylistProbeResult::Kind::notPlaylist);
    }
};

class PairingPromptTest : public test::LanSessionFixture {
protected:
    // The order matters: the dependencies are moved into the controller, so they are completed
    // first; claiming needs a started session; and the prompt needs the controller it watches.
    void SetUp() override
    {
        LanSessionDeps deps = baseDeps();
        deps.prober = prober;
        deps.supportFolder = []() -> QCoro::Task<QString> { co_return QString(); };
        // The probe refuses every approved playlist, so a request that reaches saving is an error
        // and throws.
        deps.savePlaylist = [](PlaylistDraft, std::optional<PlaylistProbeResult>, std::optional<qint64>,
                               std::optional<QString>) -> QCoro::Task<SavePlaylistResult> {
            throw std::logic_error("nothing is saved here");
        };
        makeController(std::move(deps));
        run(controller->start(LanMode::addPlaylist));
        claim();
        prompt = std::make_unique<PairingPrompt>(
            controller.get(), [this](LanRequestPtr request, qint64 limit, CompleterPtr close) {
                return showStandIn(&dialog, std::move(request), limit, std::move(close));
            });
    }
    void TearDown() override
    {
        // The prompt holds a plain pointer to the controller, which the base TearDown() destroys,
        // so the prompt has to go first.
        prompt.reset();
        LanSessionFixture::TearDown();
    }
    LanRequestPtr postLink()
    {
        // The clock moves before the post, so a new request starts with its whole approval time.
        // Four posts in one test use 240 s, well within the session's 600 s.
        clock->advance(60s); // keeps within the phone's POST rate
        return accepted(postWithSid("/api/playlist", "{\"kind\":\"m3u\",\"m3u\":\"http://provider.example/tv.m3u\"}"));
    }
    bool settled()
    {
        // Decisions are applied by a coroutine that goes on after answer(), so the tests let
        // events run until the prompt has closed before they look at the request.
        return spinUntil([this] { return !prompt->isOpen(); });
    }

    std::shared_ptr<NotAPlaylistProber> prober = std::make_shared<NotAPlaylistProber>();
    StandInApprovalDialog dialog;
    std::unique_ptr<PairingPrompt> prompt;
};

TEST_F(PairingPromptTest, OnePromptAtATimeAndEachAnswerApplied)
{
    const LanRequestPtr first = postLink();
    ASSERT_TRUE(first);
    EXPECT_EQ(dialog.shows, 1);
    EXPECT_EQ(dialog.shown, first);
    EXPECT_EQ(dialog.timeLimitMs, 120'000);
    EXPECT_EQ(prompt->pendingId(), first->id);

    // Another request while the prompt is open gets none.
    auto other = std::make_shared<LanRequest>();
    other->id = QStringLiteral("other");
    // Offered directly, past the server, so only the id is set. The call has to finish while the
    // first prompt is still unanswered.
    runTask(prompt->offer(other));
    EXPECT_EQ(dialog.shows, 1);
    EXPECT_EQ(prompt->pendingId(), first->id);

    dialog.answer(PairingDecision::reject);
    ASSERT_TRUE(settled());
    EXPECT_EQ(first->state, LanRequestState::rejected);
    EXPECT_FALSE(first->detail);

    const LanRequestPtr second = postLink();
    ASSERT_TRUE(second);
    EXPECT_EQ(dialog.shows, 2);
    // Running out of time in the dialog counts as a refusal, with the same final state as reject.
    dialog.answer(PairingDecision::timedOut);
    ASSERT_TRUE(settled());
    EXPECT_EQ(second->state, LanRequestState::rejected);

    const LanRequestPtr third = postLink();
    ASSERT_TRUE(third);
    dialog.answer(PairingDecision::add);
    // Approval starts the probe, which finishes on its own time, so the wait is for the request's
    // state and not for the prompt to close.
    ASSERT_TRUE(spinUntil([&] { return third->state == LanRequestState::failed; }));
    EXPECT_EQ(prober->probes, 1);
    EXPECT_EQ(third->detail, u"not_m3u");

    // Closed without an answer: the request keeps waiting.
    const LanRequestPtr fourth = postLink();
    ASSERT_TRUE(fourth);
    // Created after three decisions were already made, so the single signal counted below belongs
    // to the fourth request.
    QSignalSpy decided(prompt.get(), &PairingPrompt::decided);
    dialog.answer(PairingDecision::closed);
    ASSERT_TRUE(settled());
    EXPECT_EQ(fourth->state, LanRequestState::waitingTv);
    ASSERT_EQ(decided.count(), 1);
    EXPECT_EQ(decided.at(0).at(1).value<PairingDecision>(), PairingDecision::closed);
}

TEST_F(PairingPromptTest, RequestThatStopsWaitingTakesThePromptAway)
{
    const LanRequestPtr request = postLink();
    ASSERT_TRUE(request);
    ASSERT_TRUE(prompt->isOpen());
    clock->advance(120s); // the server's own approval timeout
    EXPECT_EQ(request->state, LanRequestState::rejected);
    EXPECT_EQ(request->detail, u"timeout");
    // Nobody called answer(), so the prompt itself must have completed the signal when the request
    // was rejected.
    EXPECT_TRUE(dialog.close->isDone()) << "the close signal came";
    ASSERT_TRUE(settled());
    EXPECT_FALSE(dialog.answered);
    EXPECT_FALSE(prompt->pendingId());

    // The page hidden: no prompt.
    prompt->setMounted(false);
    // The server still accepts the request; only the dialog stays away, so shows keeps the 1 from
    // the first request.
    ASSERT_TRUE(postLink());
    EXPECT_EQ(dialog.shows, 1);
}

TEST_F(PairingPromptTest, AnswerAfterThePageLetGoIsNotApplied)
{
    const LanRequestPtr request = postLink();
    ASSERT_TRUE(request);
    // Letting go leaves the dialog open. Its later answer still closes the prompt, but the request
    // stays waiting and no probe is made.
    prompt->detach();
    dialog.answer(PairingDecision::add);
    ASSERT_TRUE(settled());
    EXPECT_EQ(request->state, LanRequestState::waitingTv);
    EXPECT_EQ(prober->probes, 0);
}

} // namespace
} // namespace torvel
