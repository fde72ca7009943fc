// The application's full-screen switch against the host program's own
// window channel: the real messenger on both sides, a window whose
// operations the test answers, and a relay between them that counts the
// calls or answers with what a broken host would send.

#include "frame/host_link.h"
#include "support/run_task.h"
#include "support/window_host.h"
#include "ui/player/window_channel.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace window_channel_client_tests {

using namespace torvel;
using channel::MethodCall;
using channel::MethodReply;
using channel::Value;

// Stands between the module and the host: every call is recorded; while
// `answer` is set it replies these bytes itself (none: no handler).
struct ClientTestRelay {
    // The real host's interface, which gets the calls while no answer is set.
    const TorvelHostInterface *host = nullptr;
    std::vector<MethodCall> calls;
    // The two levels of optional mean different things: an empty outer one passes calls on to the
    // real host, while an inner one without bytes makes send return 0, as if no handler were
    // there.
    std::optional<std::function<std::optional<channel::Bytes>()>> answer;
    TorvelHostInterface relayed{};

    // Starts from a copy of the real interface and replaces the context and send. relayed.host
    // holds the address of this object, so the relay has to stay where it was built.
    explicit ClientTestRelay(const TorvelHostInterface *real) : host(real)
    {
        relayed = *real;
        relayed.host = this;
        // The lambda captures nothing, because it must convert to a plain function pointer; the
        // relay comes back through the context.
        relayed.send = [](void *context, const char *name, const std::uint8_t *data, std::size_t size,
                          TorvelReplySink sink, void *sinkContext) -> int {
            auto *self = static_cast<ClientTestRelay *>(context);
            EXPECT_STREQ(name, "torvel/window");
            // Recorded before the answer is chosen, so a call that fails is counted too.
            self->calls.push_back(channel::decodeCall({data, size}));
            if (!self->answer)
                return self->host->send(self->host->host, name, data, size, sink, sinkContext);
            const std::optional<channel::Bytes> bytes = (*self->answer)();
            if (!bytes)
                return 0;
            // The sink is called before send returns. The reply still reaches the switch only
            // through the event loop, which is why the tests call settle.
            sink(sinkContext, bytes->data(), bytes->size());
            return 1;
        };
    }
    // The messenger points at `relayed`, so the relay must outlive every channel made from it.
    HostMessenger messenger() const { return HostMessenger(&relayed); }
};

// The relay is built from the window's interface, so `window` has to stay declared before it. Each
// test gets a new fixture and with it a windowed host and empty records.
struct WindowChannelClient : ::testing::Test {
    test::TestWindowHost window;
    ClientTestRelay relay{window.interface()};
    // The state read at each change signal, in order; a reply that confirms the present state adds
    // nothing.
    std::vector<bool> seen;

    // The connection captures the raw pointer because the unique_ptr itself moves out to the
    // caller. It ends when the channel is destroyed.
    std::unique_ptr<WindowChannel> channel()
    {
        auto c = std::make_unique<WindowChannel>(relay.messenger());
        QObject::connect(c.get(), &WindowChannel::fullScreenChanged,
                         [this, raw = c.get()] { seen.push_back(raw->fullScreen()); });
        return c;
    }
    // Lets the replies sent so far arrive (each comes from the event loop).
    static void settle()
    {
        // A fixed number of passes, so this also ends in tests where no reply is due.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(WindowChannelClient, TheStateLeadsAndTheHostsAnswerSettlesIt)
{
    auto c = channel();
    c->setFullScreen(true);
    EXPECT_TRUE(c->fullScreen()) << "at once, before the host answers";
    settle();
    EXPECT_TRUE(c->fullScreen());
    EXPECT_EQ(window.enters, 1);
    ASSERT_EQ(relay.calls.size(), 1u);
    EXPECT_EQ(relay.calls[0], (MethodCall{"setFullScreen", Value(true)}));

    // True while true sends nothing.
    c->setFullScreen(true);
    settle();
    EXPECT_EQ(relay.calls.size(), 1u);

    c->setFullScreen(false);
    settle();
    EXPECT_FALSE(c->fullScreen());
    EXPECT_EQ(window.restores, 1);
    // Two entries for two calls: the host's replies matched the state already shown and caused no
    // further signal.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(WindowChannelClient, AHostThatCannotEnterFullScreenAnswersFalse)
{
    // Without a screen the host replies with success and the value false, so the switch falls back
    // through a normal answer, not through an error.
    window.hasScreen = false;
    auto c = channel();
    c->setFullScreen(true);
    EXPECT_TRUE(c->fullScreen());
    settle();
    EXPECT_FALSE(c->fullScreen());
    EXPECT_EQ(window.enters, 0);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(WindowChannelClient, TwoQuickCallsApplyTheirRepliesInOrder)
{
    auto c = channel();
    c->setFullScreen(true);
    c->setFullScreen(false);
    EXPECT_FALSE(c->fullScreen());
    // The host answered both before either reply arrives: true, then false.
    ASSERT_EQ(relay.calls.size(), 2u);
    settle();
    EXPECT_FALSE(c->fullScreen());
    EXPECT_EQ(window.enters, 1);
    EXPECT_EQ(window.restores, 1);
    // The calls give true and false at once. Then the first reply sets true again and the second
    // sets false, so the state passes through an older answer before it settles.
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));

    // Three in a row: the state follows each call at once, then each reply
    // in the order they come.
    seen.clear();
    c->setFullScreen(true);
    c->setFullScreen(false);
    c->setFullScreen(true);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
    settle();
    EXPECT_TRUE(c->fullScreen());
    // The state is true after the three calls, so the first reply, true, changes nothing. The
    // replies false and true then add the last two entries.
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false, true}));
}

TEST_F(WindowChannelClient, EveryFailureSetsTheStateBackAndANullAnswerKeepsIt)
{
    // `after` is the state once the reply has been handled, starting from a switch that was just
    // set to true.
    struct Case {
        const char *name;
        std::function<std::optional<channel::Bytes>()> answer;
        bool after;
    };
    const Case cases[] = {
        {"no handler", [] { return std::optional<channel::Bytes>(); }, false},
        {"an error reply",
         [] { return std::optional(channel::encodeReply(MethodReply::error("bad-arguments", Value("no")))); }, false},
        {"not implemented", [] { return std::optional(channel::encodeReply(MethodReply::notImplemented())); }, false},
        {"bytes that are no reply",
         [] {
             // 0 announces success, but 99 is no known value type, so decoding the reply fails.
             return std::optional(channel::Bytes{0, 99});
         },
         false},
        {"a text for a boolean",
         [] { return std::optional(channel::encodeReply(MethodReply::success(Value("true")))); }, false},
        {"null", [] { return std::optional(channel::encodeReply(MethodReply::success(Value()))); }, true},
        {"true", [] { return std::optional(channel::encodeReply(MethodReply::success(Value(true)))); }, true},
        {"false", [] { return std::optional(channel::encodeReply(MethodReply::success(Value(false)))); }, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        relay.calls.clear();
        seen.clear();
        relay.answer = k.answer;
        // A new channel for each row starts windowed, so setting true is a real change and sends a
        // call.
        auto c = channel();
        c->setFullScreen(true);
        settle();
        EXPECT_EQ(c->fullScreen(), k.after);
        // Still one call after the failure: the switch neither retries nor sends the state it fell
        // back to.
        EXPECT_EQ(relay.calls.size(), 1u);
    }
    EXPECT_EQ(window.enters, 0) << "the host itself was never asked";
}

TEST_F(WindowChannelClient, WithoutAHostTheStateFlipsAndFlipsBack)
{
    WindowChannel c{HostMessenger(nullptr)};
    std::vector<bool> states;
    QObject::connect(&c, &WindowChannel::fullScreenChanged, [&] { states.push_back(c.fullScreen()); });
    c.setFullScreen(true);
    // The failure also arrives through the event loop, so the test waits for the second change
    // instead of reading the state straight after the call.
    ASSERT_TRUE(test::waitUntil([&] { return states.size() == 2; }));
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

TEST_F(WindowChannelClient, ADisabledSwitchSendsNothing)
{
    auto c = channel();
    c->setEnabled(false);
    c->setFullScreen(true);
    settle();
    // A disabled switch does not even take the early step to true that normally comes before the
    // host's answer.
    EXPECT_FALSE(c->fullScreen());
    EXPECT_TRUE(relay.calls.empty());
    EXPECT_TRUE(seen.empty());
}

TEST_F(WindowChannelClient, AReplyAfterTheSwitchIsGoneChangesNothing)
{
    auto c = channel();
    c->setFullScreen(true);
    // Destroys the channel while its reply is still on the way. When the reply arrives it must not
    // touch the destroyed object.
    c.reset();
    settle();
    EXPECT_EQ(seen, (std::vector<bool>{true}));
}

} // namespace window_channel_client_tests
