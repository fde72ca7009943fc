/*
 * Checks the host's side of the window channel: handleWindowCall turns a method call into an
 * action on a FullScreenWindow and a reply. The window saves the placement of its surface before
 * it enters full screen and hands it back on leaving. A fake surface records these steps, so the
 * tests can compare both the replies and what was done to the window.
 */
#include "window_channel.h"

#include <gtest/gtest.h>

namespace window_channel_tests {

using namespace torvel::channel;
using torvel::host::FullScreenWindow;
using torvel::host::handleWindowCall;
using torvel::host::WindowPlacement;
using torvel::host::WindowSurface;

// A window that records what the switch asks of it; `hasScreen` false makes
// its placement unreadable.
class FakeSurface final : public WindowSurface {
public:
    bool hasScreen = true;
    bool fullScreen = false;
    // Differs from the full-screen placement in every field, so a restore with the wrong one
    // shows.
    WindowPlacement current{10, 10, 1280, 720, true};
    int enters = 0;
    // Keeps the placements and not just a count, so a test can check what was given back as well
    // as how often.
    std::vector<WindowPlacement> restores;

    std::optional<WindowPlacement> placement() override
    {
        if (!hasScreen)
            return std::nullopt;
        return current;
    }
    void enterFullScreen() override
    {
        ++enters;
        fullScreen = true;
        // Overwrites the placement as a real switch would. If the placement were saved again after
        // entering, leaving would restore 0, 0, 1920, 1080 instead of the original.
        current = {0, 0, 1920, 1080, false};
    }
    void restore(const WindowPlacement &placement) override
    {
        restores.push_back(placement);
        fullScreen = false;
        current = placement;
    }
};

// Without the last argument the call carries a null value, as a method without arguments does.
MethodReply call(FullScreenWindow &window, const std::string &method, Value arguments = {})
{
    return handleWindowCall(window, {method, std::move(arguments)});
}

// The same code and message are expected for every argument that is not a bool, null included.
const MethodReply badArguments = MethodReply::error("bad-arguments", "setFullScreen expects a bool");

TEST(WindowChannel, SetFullScreenTwiceSavesThePlacementOnceAndLeavingRestoresIt)
{
    FakeSurface surface;
    FullScreenWindow window(&surface);
    EXPECT_EQ(call(window, "setFullScreen", Value(true)), MethodReply::success(Value(true)));
    EXPECT_EQ(call(window, "isFullScreen"), MethodReply::success(Value(true)));
    // Already in full screen: the reply is still true, but the surface must not be entered again
    // nor its placement saved a second time.
    EXPECT_EQ(call(window, "setFullScreen", Value(true)), MethodReply::success(Value(true)));
    EXPECT_EQ(surface.enters, 1) << "the second call changes nothing";
    EXPECT_EQ(call(window, "setFullScreen", Value(false)), MethodReply::success(Value(false)));
    ASSERT_EQ(surface.restores.size(), 1u);
    EXPECT_EQ(surface.restores[0], (WindowPlacement{10, 10, 1280, 720, true})) << "maximised, as it was";
    EXPECT_EQ(call(window, "isFullScreen"), MethodReply::success(Value(false)));
}

TEST(WindowChannel, RepliesFollowTheTable)
{
    struct Case {
        const char *name;
        std::string method;
        Value arguments;
        MethodReply reply;
    };
    // An integer 1 or the text "true" is not converted to a bool. Leaving full screen while
    // windowed succeeds with false and restores nothing, and method names are matched with their
    // case.
    const Case cases[] = {
        {"false while windowed", "setFullScreen", Value(false), MethodReply::success(Value(false))},
        {"integer 1", "setFullScreen", Value(std::int32_t{1}), badArguments},
        {"a text", "setFullScreen", Value("true"), badArguments},
        {"no argument", "setFullScreen", Value(), badArguments},
        {"a map", "setFullScreen", Value(ValueMap{{Value("on"), Value(true)}}), badArguments},
        {"isFullScreen ignores its argument", "isFullScreen", Value("x"), MethodReply::success(Value(false))},
        {"a capital first letter", "SetFullScreen", Value(true), MethodReply::notImplemented()},
        {"another name", "toggleFullScreen", Value(), MethodReply::notImplemented()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSurface surface;
        FullScreenWindow window(&surface);
        EXPECT_EQ(call(window, c.method, c.arguments), c.reply);
        // Holds for all rows, since none of them asks for a real change of state.
        EXPECT_EQ(surface.enters, 0);
        EXPECT_TRUE(surface.restores.empty());
    }
}

TEST(WindowChannel, WithoutAScreenFullScreenIsRefused)
{
    FakeSurface surface;
    surface.hasScreen = false;
    FullScreenWindow window(&surface);
    // A refusal is a success reply with false, the state that really holds, so the caller can tell
    // it from a bad argument.
    EXPECT_EQ(call(window, "setFullScreen", Value(true)), MethodReply::success(Value(false)));
    EXPECT_EQ(surface.enters, 0);
    EXPECT_EQ(call(window, "isFullScreen"), MethodReply::success(Value(false)));

    // A window built without a surface answers in the same way and has nothing to act on.
    FullScreenWindow noWindow;
    EXPECT_EQ(call(noWindow, "setFullScreen", Value(true)), MethodReply::success(Value(false)));
}

} // namespace window_channel_tests
