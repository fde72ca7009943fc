// The playlist screens' display controls in a real window: the badge's icon
// size by the badge's size, a chip without icon keeping its padding, a card
// that gains a tone keeping its size, and a Back button that does nothing
// on the router's first page; screenshots in English, French and Arabic.

#include "ui/routes/app_router.h"

#include "support/key_script.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::inLanguage;
using test::KeyScript;
using test::must;
using test::UiHarness;
using test::UiProbe;

QPointer<QQuickItem> mountPlaylistKit(UiHarness &ui)
{
    return test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/kit/PlaylistKitSample.qml"));
}

TEST(PlaylistKit, BadgesChipsCardsAndTheHeaderInEveryLanguage)
{
    QStringList shots;
    for (const char *language : {"en", "fr", "ar"}) {
        SCOPED_TRACE(language);
        UiHarness ui(inLanguage(language));
        ui.window()->resize(900, 860);
        auto sample = mountPlaylistKit(ui);
        ASSERT_TRUE(sample);
        ui.settle();
        UiProbe probe(ui.window());

        // The icon is 32 from a badge of 64, else 24.
        const struct {
            const char *badge;
            qreal size, icon;
        } badges[] = {
            {"kit-badge-64", 64, 32}, {"kit-badge-63", 63, 24}, {"kit-badge-48", 48, 24}, {"kit-badge-40", 40, 24}};
        for (const auto &b : badges) {
            SCOPED_TRACE(b.badge);
            const QRectF box = must(probe, b.badge).rect;
            const QRectF icon = must(probe, (std::string(b.badge) + "-icon").c_str()).rect;
            EXPECT_DOUBLE_EQ(box.width(), b.size);
            EXPECT_DOUBLE_EQ(icon.width(), b.icon);
            EXPECT_NEAR(icon.center().x(), box.center().x(), 0.5);
            EXPECT_NEAR(icon.center().y(), box.center().y(), 0.5);
        }

        // A chip without icon: the label alone, 8 across and 4 down.
        const QRectF plain = must(probe, "kit-chip-plain").rect;
        const QRectF plainLabel = must(probe, "kit-chip-plain-label").rect;
        EXPECT_NEAR(plainLabel.left() - plain.left(), 8, 0.5);
        EXPECT_NEAR(plain.right() - plainLabel.right(), 8, 0.5);
        EXPECT_NEAR(plainLabel.top() - plain.top(), 4, 1);
        const QRectF withIcon = must(probe, "kit-chip-icon").rect;
        EXPECT_NEAR(withIcon.width() - plain.width(), 16 + 4, 0.5) << "the icon and its gap are all that differ";

        // The header's Back button at the start side.
        const QRectF back = must(probe, "kit-back-header-back").rect;
        const QRectF header = must(probe, "kit-back-header").rect;
        if (QLatin1String(language) == QLatin1String("ar"))
            EXPECT_NEAR(header.right() - back.right(), 16, 0.5);
        else
            EXPECT_NEAR(back.left() - header.left(), 16, 0.5);
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        shots << test::saveScreenshot(ui.window(), QStringLiteral("playlist-kit-%1").arg(QLatin1String(language)));

        // A card that gains a tone keeps its size; only the border changes.
        const QRectF before = must(probe, "kit-tone-card").rect;
        sample->setProperty("toned", true);
        ui.settle();
        UiProbe toned(ui.window());
        EXPECT_EQ(must(toned, "kit-tone-card").rect, before);
        QQuickItem *frame = toned.item(QStringLiteral("kit-tone-card-frame"));
        ASSERT_TRUE(frame);
        const QColor border = frame->property("border").value<QObject *>()->property("color").value<QColor>();
        EXPECT_GT(border.alphaF(), 0.4) << "the tone's border is drawn";
        if (QLatin1String(language) == QLatin1String("en"))
            shots << test::saveScreenshot(ui.window(), QStringLiteral("playlist-kit-toned-en"));

        // Back on the router's first page does nothing.
        ASSERT_FALSE(ui.router().canPop());
        const QString location = ui.router().location();
        toned.item(QStringLiteral("kit-back-header-back"))->forceActiveFocus();
        ui.settle();
        KeyScript(ui.window()).send(QStringLiteral("Return"));
        ui.settle();
        EXPECT_EQ(ui.router().location(), location);
        EXPECT_TRUE(test::shown(UiProbe(ui.window()), "kit-back-header"));
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("playlist-kit-sheet"), 2).isEmpty());
}

} // namespace
} // namespace torvel
