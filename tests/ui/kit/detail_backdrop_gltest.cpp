// The details pages' backdrop band in a real window, both variants: which
// fallback stands when the pictures cannot be shown (the movie's plain box
// below an unloadable poster, the series' name gradient, the gradient of
// both without a poster), and that a blank address is no address.

#include "frame/images/art_image_provider.h"
#include "frame/images/image_providers.h"

#include "support/run_task.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/window_checks.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

TEST(DetailBackdrop, EachVariantFallsBackToItsOwnBox)
{
    test::UiHarness ui({.location = QStringLiteral("/about")});
    // The application's artwork provider; nothing answers at port 9, so every
    // picture fails as an unreachable one does.
    const auto cache = ui.container().read(imageCacheManagerProvider());
    // The harness's own folder: nothing is shared with other test processes.
    EXPECT_NE(cache->config().directory, defaultImageCacheConfig().directory);
    EXPECT_NE(cache->config().recordFile, defaultImageCacheConfig().recordFile);
    ui.engine().addImageProvider(QStringLiteral("art"), new ArtImageProvider(cache));
    auto sample = test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/kit/DetailBackdropSample.qml"));
    ASSERT_TRUE(sample);
    // The three pictures fail (the image element says so; nothing else does).
    ASSERT_TRUE(test::waitUntil([&] { return ui.warnings().size() >= 3; }));
    ui.settle();
    for (const QString &line : ui.warnings())
        EXPECT_TRUE(line.contains(QStringLiteral("HttpError(connectionError"))) << line.toStdString();
    ui.clearWarnings();
    const test::UiProbe probe(ui.window());
    struct Case {
        const char *band;
        bool plain, gradient, poster, backdrop;
    } cases[] = {
        {"movie-poster", true, false, true, true},
        {"movie-blank", false, true, false, false},
        {"series-poster", false, true, true, false},
        {"series-blank", false, true, false, false},
    };
    for (const Case &c : cases) {
        const QString band = QString::fromLatin1(c.band);
        EXPECT_EQ(test::shown(probe, (band + "-plain").toUtf8().constData()), c.plain) << c.band;
        EXPECT_EQ(test::shown(probe, (band + "-gradient").toUtf8().constData()), c.gradient) << c.band;
        EXPECT_EQ(test::shown(probe, (band + "-poster").toUtf8().constData()), c.poster) << c.band;
        EXPECT_EQ(test::shown(probe, (band + "-image").toUtf8().constData()), c.backdrop) << c.band;
        EXPECT_TRUE(test::shown(probe, (band + "-fade").toUtf8().constData())) << c.band;
    }
    // The same title, the same gradient.
    QQuickItem *a = probe.item(QStringLiteral("movie-blank-gradient"));
    QQuickItem *b = probe.item(QStringLiteral("series-blank-gradient"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->property("gradient"), QVariant());
    EXPECT_EQ(probe.item(QStringLiteral("series-poster-gradient"))->property("gradient"), b->property("gradient"));
}

} // namespace
} // namespace torvel
