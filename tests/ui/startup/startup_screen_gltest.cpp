// The start-up page in a real window: its progress list and its three
// panels, their first focus and buttons, in English, French and Arabic.

#include "ui/routes/app_router.h"
#include "ui/startup/start_screen.h"

#include "support/fake_startup_sources.h"
#include "support/key_script.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/window_checks.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace torvel {
namespace {

using test::FakeStartupSources;
using test::KeyScript;
using test::Net;
using test::networkOf;
using test::UiHarness;
using test::UiProbe;

// The state in which a test wants the page to come to rest. It picks the fake sources in
// sourcesFor and the condition StartupWindow waits for, so a new value needs an entry in both.
enum class Start { loading, failed, offlineSaved, offlineEmpty };

// Builds the sources for one state. The playlist is the same in all four; offlineEmpty adds
// nothing to it, so it is what remains when no other branch applies.
std::shared_ptr<FakeStartupSources> sourcesFor(Start start)
{
    auto sources = std::make_shared<FakeStartupSources>();
    sources->playlists = {{4, true}};
    // No test here completes this completer, so the page stays at the list step for as long as the
    // window lives.
    if (start == Start::loading)
        sources->holdList = makeCompleter();
    if (start == Start::failed)
        sources->failList = true;
    // The 4 matches the playlist above. This entry is all that separates offlineSaved from
    // offlineEmpty, and so the panel with Continue from the one without.
    if (start == Start::offlineSaved)
        sources->generations = {{4, 2}};
    return sources;
}

// The order of the members matters: ui is built from sources, and members are initialised in the
// order they are declared. The window is also destroyed first, while its sources still exist.
struct StartupWindow {
    std::shared_ptr<FakeStartupSources> sources;
    UiHarness ui;

    // The two settings carry their own quotation marks, so en is stored as "en" with the quotes.
    // The network check answers offline for every state, including loading and failed. A
    // constructor cannot use ASSERT, so a page that does not come to rest is recorded as a failure
    // and the test body still runs.
    StartupWindow(Start start, const char *language = "en")
        : sources(sourcesFor(start)),
          ui({.settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(language)},
                           {QStringLiteral("startScreen"), QStringLiteral("\"movies\"")}},
              .overrides = {startupSourcesProvider().overrideWithValue(sources),
                            startupNetworkCheckProvider().overrideWithValue(
                                std::make_shared<NetworkCheck>(networkOf(Net::offline)))}})
    {
        // Until the page shows where its start has come to: the progress
        // held on the list, or a panel with the focus on one of its actions.
        const char *panel = start == Start::failed         ? "startup-panel-error"
                            : start == Start::offlineSaved ? "startup-panel-offlineWithCache"
                            : start == Start::offlineEmpty ? "startup-panel-offlineNoCache"
                                                           : nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Each try settles the window and then probes it anew, so the condition is judged
                // on the items as they are now.
                ui.settle();
                UiProbe probe(ui.window());
                // No panel name means the loading state. The fill must be less than one pixel away
                // from a quarter of the bar: for a bar of 400 the target is 100. Waiting for the
                // width rather than for the item lets a growing fill reach its place.
                if (!panel) {
                    const auto *bar = probe.find(QStringLiteral("startup-progress-bar"));
                    const auto *fill = probe.find(QStringLiteral("startup-progress-fill"));
                    return bar && fill && bar->visible && std::abs(fill->rect.width() - bar->rect.width() / 4) < 1;
                }
                // The panel alone is not enough: the tests send keys straight after construction,
                // and these need an action that already has the focus.
                return probe.find(QString::fromLatin1(panel)) &&
                       probe.focusKey().startsWith(QStringLiteral("startup-action-"));
            },
            20000))
            << "the start-up page did not come to rest";
        ui.settle();
    }
};

TEST(StartupScreen, EachPanelShowsItsTextsAndFocusesItsFirstAction)
{
    // In each row, focused is the upper button and other is the one below it. Try again takes both
    // parts: it comes first in the error panel and second under Continue when something is saved.
    const struct {
        const char *name;
        Start start;
        const char *panel;
        const char *title;
        const char *focused;
        const char *other;
    } cases[] = {
        {"error", Start::failed, "startup-panel-error", "Something went wrong", "startup-action-tryAgain",
         "startup-action-managePlaylists"},
        {"offline, saved", Start::offlineSaved, "startup-panel-offlineWithCache", "You are offline",
         "startup-action-continue", "startup-action-tryAgain"},
        {"offline, nothing saved", Start::offlineEmpty, "startup-panel-offlineNoCache", "You are offline",
         "startup-action-tryAgain", "startup-action-managePlaylists"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, closed at the end of the round, so no focus or route carries
        // over to the next.
        StartupWindow page(c.start);
        UiProbe probe(page.ui.window());
        ASSERT_TRUE(probe.find(QString::fromLatin1(c.panel))) << test::dump(probe).toStdString();
        // The progress list is still found while a panel shows; it is hidden, not removed, hence
        // the check of visible.
        EXPECT_FALSE(probe.find(QStringLiteral("startup-progress"))->visible);
        EXPECT_EQ(probe.find(QStringLiteral("startup-panel-title"))->text, QString::fromUtf8(c.title));
        EXPECT_EQ(probe.focusKey(), QString::fromLatin1(c.focused));
        const auto *first = probe.find(QString::fromLatin1(c.focused));
        const auto *second = probe.find(QString::fromLatin1(c.other));
        // The rectangles below are read through these pointers, so a missing button has to end the
        // test here.
        ASSERT_TRUE(first && second);
        // Both at the column's full width inside the panel's 24 of padding
        // (the focused one drawn larger).
        EXPECT_EQ(second->rect.width(), 460 - 2 * 24);
        // The focused button's edges differ from the other's because of its larger drawing, so the
        // two are lined up by their centres.
        EXPECT_NEAR(first->rect.center().x(), second->rect.center().x(), 1);
        // Even at its larger size the focused button must end above the next one.
        EXPECT_LT(first->rect.bottom(), second->rect.top());
        // A panel is a state of the start-up page, not a page of its own: the route has not moved.
        EXPECT_EQ(page.ui.router().location(), QStringLiteral("/startup"));
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
    }
}

TEST(StartupScreen, ContinueOpensTheStartScreenAndManagePlaylistsOpensThePlaylists)
{
    {
        // Each half has its own scope, so the first window is gone before the second opens.
        StartupWindow page(Start::offlineSaved);
        // Continue has the focus from the start, so Return alone presses it. The route expected
        // below comes from the startScreen setting, "movies".
        KeyScript(page.ui.window()).send("Return");
        page.ui.settle();
        EXPECT_EQ(page.ui.router().location(), QStringLiteral("/movies"));
    }
    {
        StartupWindow page(Start::offlineEmpty);
        // Try again has the focus here; Down moves it to Manage playlists, which Return then
        // presses.
        KeyScript(page.ui.window()).send("Down Return");
        page.ui.settle();
        EXPECT_EQ(page.ui.router().location(), QStringLiteral("/playlists"));
    }
}

TEST(StartupScreen, TheProgressListMarksTheCurrentStep)
{
    StartupWindow page(Start::loading);
    UiProbe probe(page.ui.window());
    ASSERT_TRUE(probe.find(QStringLiteral("startup-progress"))) << test::dump(probe).toStdString();
    EXPECT_TRUE(probe.find(QStringLiteral("startup-progress"))->visible);
    EXPECT_EQ(probe.find(QStringLiteral("startup-step-0-label"))->text, QStringLiteral("Opening your library"));
    // The label of a later step is already there while the start is held at the list.
    EXPECT_EQ(probe.find(QStringLiteral("startup-step-2-label"))->text, QStringLiteral("Checking the connection"));
    const auto *bar = probe.find(QStringLiteral("startup-progress-bar"));
    const auto *fill = probe.find(QStringLiteral("startup-progress-fill"));
    ASSERT_TRUE(bar && fill);
    EXPECT_NEAR(fill->rect.width(), bar->rect.width() / 4, 1);
}

TEST(StartupScreen, ScreenshotsOfTheProgressAndThePanelsInTheThreeLanguages)
{
    QStringList shots;
    // Three languages by four states give twelve shots, added language by language with the states
    // in the order of the table.
    for (const char *language : {"en", "fr", "ar"}) {
        const std::pair<Start, const char *> states[] = {{Start::loading, "progress"},
                                                         {Start::failed, "error"},
                                                         {Start::offlineSaved, "offline-saved"},
                                                         {Start::offlineEmpty, "offline-empty"}};
        for (const auto &[start, name] : states) {
            StartupWindow page(start, language);
            UiProbe probe(page.ui.window());
            EXPECT_TRUE(probe.missingGlyphs().isEmpty()) << name;
            // Both sides are compared as strings; == on the two char pointers would compare
            // addresses. Only the loading state shows the progress list whose mirroring is
            // checked.
            if (QString::fromLatin1(language) == u"ar" && start == Start::loading) {
                // The steps start at the right edge, the icon before the label.
                const auto *row = probe.find(QStringLiteral("startup-step-0"));
                const auto *icon = probe.find(QStringLiteral("startup-step-0-icon"));
                const auto *bar = probe.find(QStringLiteral("startup-progress-bar"));
                ASSERT_TRUE(row && icon && bar);
                EXPECT_TRUE(row->mirrored);
                EXPECT_NEAR(icon->rect.right(), bar->rect.right(), 1);
            }
            const QString path = test::saveScreenshot(
                page.ui.window(),
                QStringLiteral("startup-%1-%2").arg(QString::fromLatin1(name), QString::fromLatin1(language)));
            // A shot that fails to save is recorded without ending the loop, so the other states
            // are still taken.
            EXPECT_FALSE(path.isEmpty());
            shots << path;
        }
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("startup-sheet"), 4).isEmpty());
}

} // namespace
} // namespace torvel
