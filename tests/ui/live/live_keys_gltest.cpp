// The live screen's digit and channel keys against the window's key layer:
// while a text field has the focus they never reach the controller.

#include "ui/focus/key_dispatcher.h"
#include "ui/kit/ui_services.h"
#include "ui/live/zapping.h"

#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/live_fakes.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace torvel {
namespace {

TEST(LiveZapKeys, DigitsAndChannelKeysWhileATextFieldHasTheFocusNeverArrive)
{
    test::UiHarness ui({.location = QStringLiteral("/home")});
    auto sample = test::mount(ui, "TextFieldSample.qml");
    ASSERT_TRUE(sample);
    auto *field = test::UiProbe(ui.window()).item(QStringLiteral("text-sample-field"));
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    KeyDispatcher *keys = test::servicesOf(ui)->keys();
    ASSERT_TRUE(isTextInputFocused(keys));

    test::LiveRig rig;
    rig.load(test::liveChannels(5));
    rig.focus->focused = 2;
    EXPECT_FALSE(rig.c->handleZapKey(Qt::Key_4, false, keys));
    EXPECT_FALSE(rig.c->handleZapKey(Qt::Key_PageDown, false, keys));
    EXPECT_TRUE(rig.c->numberEntry()->typed().isEmpty());
    EXPECT_TRUE(rig.focus->focusedRows.empty());

    field->setProperty("readOnly", true); // a read-only field is not typing
    EXPECT_FALSE(isTextInputFocused(keys));
    EXPECT_TRUE(rig.c->handleZapKey(Qt::Key_4, false, keys));
    EXPECT_FALSE(rig.c->handleZapKey(Qt::Key_4, true, keys)); // held digits are not used
    EXPECT_TRUE(rig.c->handleZapKey(Qt::Key_PageDown, true, keys));
    EXPECT_EQ(rig.c->numberEntry()->typed(), QList<int>{4});
    EXPECT_EQ(rig.focus->focusedRows, std::vector<int>{1});
}

} // namespace
} // namespace torvel
