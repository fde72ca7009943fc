// The example screen of docs/ADDING-A-SCREEN.md in a real window over the
// harness's database file: the saved playlists counted in English, French
// and Arabic (mirrored), Back focused and the item tree free of lints.

#include "ui/example/playlist_count_page.h"

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "support/run_task.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqml.h>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::inLanguage;
using test::UiHarness;
using test::UiProbe;

// The page's types under a module of their own: the application's screens
// are registered by its QML module.
void registerExample()
{
    // A function-local static is initialised once per process, so further calls register nothing
    // again.
    static const bool registered = [] {
        qmlRegisterTypesAndRevisions<PlaylistCountPage, PlaylistCountPart, PlaylistCountTexts>("TorvelExample", 1);
        return true;
    }();
    (void)registered;
}

// One language's expectations: `none` is the line for an empty catalog and `two` the line for two
// playlists. The Arabic dual is a word of its own without a digit, so the line cannot be checked
// by looking for "2".
struct CountLanguage {
    const char *code;
    bool mirrored;
    const char *title;
    const char *none;
    const char *two;
};
const CountLanguage kLanguages[] = {
    {"en", false, "Playlists", "No items", "2 items"},
    {"fr", false, "Playlists", "Aucun élément", "2 éléments"},
    {"ar", true, "قوائم التشغيل", "لا عناصر", "عنصران"},
};

QString textOf(const UiProbe &probe, const char *key)
{
    const test::ProbedItem *item = probe.find(QString::fromLatin1(key));
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
    // returning QString does not allow. A missing item yields an empty string, so the caller's
    // comparison with a real text fails as well.
    EXPECT_TRUE(item) << key;
    return item && item->text ? *item->text : QString();
}

TEST(PlaylistCountScreen, CountsTheSavedPlaylistsInEachLanguageWithBackFocused)
{
    registerExample();
    for (const CountLanguage &language : kLanguages) {
        SCOPED_TRACE(language.code);
        for (const bool seeded : {false, true}) {
            // A harness for each pass keeps the seeded rows of one language out of the next one's
            // empty case, which expects a count of 0.
            UiHarness ui(inLanguage(language.code));
            // The rows go in before the screen is mounted, because the page reads the catalog once
            // in start() and would not notice a later insert.
            if (seeded) {
                std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
                test::runTask(db->execute(QStringLiteral(
                    "INSERT INTO playlists (id, uid, kind) VALUES (41, 'p41', 'xtream'), (42, 'p42', 'xtream')")));
            }
            const QPointer<QQuickItem> screen =
                test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/example/PlaylistCountScreen.qml"));
            ASSERT_TRUE(screen);
            auto *page = screen->findChild<PlaylistCountPage *>();
            ASSERT_TRUE(page);
            // Waits for the end of Loading, not for Ready: a failed read then ends the wait at
            // once and shows up as Failed in the state check below, instead of as a timeout.
            ASSERT_TRUE(test::waitUntil([&] { return page->state() != PlaylistCountPage::State::Loading; }));
            ui.settle();
            EXPECT_EQ(page->state(), PlaylistCountPage::State::Ready);
            EXPECT_EQ(page->countPart()->count(), seeded ? 2 : 0);
            // The probe is made after settle(), when the answer has reached the items.
            const UiProbe probe(ui.window());
            EXPECT_EQ(textOf(probe, "playlist-count-header-title"), QString::fromUtf8(language.title));
            EXPECT_EQ(textOf(probe, "playlist-count-header-message"),
                      QString::fromUtf8(seeded ? language.two : language.none));
            EXPECT_EQ(probe.focusKey(), QStringLiteral("playlist-count-back")) << "the page opens focused";
            const test::ProbedItem *header = probe.find(QStringLiteral("playlist-count-header"));
            ASSERT_TRUE(header);
            // The count and texts could be right in an unmirrored layout, so the direction is
            // checked by itself.
            EXPECT_EQ(header->mirrored, language.mirrored);
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        }
    }
}

} // namespace
} // namespace torvel
