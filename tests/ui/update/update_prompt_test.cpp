// The update prompt against the real router: it waits while the player or
// the update page shows and opens the sheet one frame after the user left;
// a required release never opens it. And "Check for updates" of the about
// page with the no-op updater and with a controller the test drives.

#include "ui/update/update_panel_model.h"

#include "frame/l10n/app_localizations.h"
#include "ui/kit/dialog_service.h"
#include "ui/routes/app_router.h"
#include "ui/update/support/fake_update_controller.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

namespace update_prompt_tests {

using namespace torvel;
using test::FakeUpdateController;
using test::releaseStatus;

// Runs the presenter against the real router with a fake controller, a counted sheet and a frame
// stepped by hand. The member order matters: the router's callback reads the controller, and the
// presenter, declared last, is destroyed first, while the controller and router it points to still
// exist.
struct PromptFixture : ::testing::Test {
    FakeUpdateController controller;
    AppRouter router{[this] { return controller.updateRequired(); }};
    int sheets = 0;
    // The callback last handed to afterFrame, kept until frame() runs it. Empty means no frame was
    // asked for, which the tests read as a bool; a second request before the frame replaces the
    // first.
    std::function<void()> nextFrame;
    std::unique_ptr<UpdatePromptPresenter> presenter;

    PromptFixture()
    {
        // As the container's router follows the controller.
        QObject::connect(&controller, &UpdateController::updateRequiredChanged, &router, &AppRouter::refresh);
        UpdatePromptPresenter::Parts parts;
        parts.controller = &controller;
        parts.router = &router;
        parts.hasRoot = [] { return true; };
        // Counts the opening and completes without suspending, so no window is needed and the
        // sheet counts as closed again by the time the task returns.
        parts.showSheet = [this]() -> QCoro::Task<void> {
            ++sheets;
            co_return;
        };
        parts.afterFrame = [this](std::function<void()> run) { nextFrame = std::move(run); };
        presenter = std::make_unique<UpdatePromptPresenter>(std::move(parts));
    }
    // Empties the slot before running the callback, so a callback that asks for another frame
    // stores it for the next frame() call instead of losing it. With nothing stored it does
    // nothing.
    void frame()
    {
        if (auto run = std::exchange(nextFrame, {}))
            run();
    }
};

TEST_F(PromptFixture, AnOptionalReleaseWaitsUntilThePlayerIsLeft)
{
    // The player has to be showing before the release arrives, so the request is made at a moment
    // when it must be held back.
    router.go(QStringLiteral("/player"));
    ASSERT_EQ(routerLocation(router), QStringLiteral("/player"));
    controller.show(releaseStatus(UpdatePhase::idle));
    presenter->request();
    EXPECT_EQ(sheets, 0);
    EXPECT_TRUE(presenter->pending());
    EXPECT_TRUE(presenter->listening());

    router.go(QStringLiteral("/update"));
    EXPECT_FALSE(nextFrame) << "the update page holds it back too";
    router.go(QStringLiteral("/settings"));
    // Leaving for an ordinary page ends the listening at once, but the sheet still waits: the
    // request has moved from watching the router to waiting for the stored frame callback.
    EXPECT_FALSE(presenter->listening());
    EXPECT_EQ(sheets, 0) << "not before the next frame";
    frame();
    EXPECT_EQ(sheets, 1);
    EXPECT_FALSE(presenter->pending());
}

TEST_F(PromptFixture, ARequiredReleaseNeverOpensTheSheetAndTheRedirectShowsTheUpdatePage)
{
    router.go(QStringLiteral("/settings"));
    controller.show(releaseStatus(UpdatePhase::idle, true));
    // No go() leads here: the release becoming required refreshes the router through the
    // connection made in the fixture, and the refresh redirects.
    EXPECT_EQ(routerLocation(router), QStringLiteral("/update"));
    presenter->request();
    router.go(QStringLiteral("/settings"));
    EXPECT_EQ(routerLocation(router), QStringLiteral("/update")) << "the redirect keeps the update page";
    // Runs a callback the presenter may have queued, so the zero below cannot just mean that the
    // frame had not come yet.
    frame();
    EXPECT_EQ(sheets, 0);
}

TEST_F(PromptFixture, ARequiredReleaseOutsideTheUpdatePageIsDropped)
{
    // Null for the signal and the slot cuts each connection from the controller to the router.
    // Without the refresh the location stays on the settings, so the test reaches the presenter's
    // own handling of a required release, not the redirect.
    QObject::disconnect(&controller, nullptr, &router, nullptr);
    router.go(QStringLiteral("/settings"));
    controller.show(releaseStatus(UpdatePhase::idle, true));
    presenter->request();
    EXPECT_EQ(sheets, 0);
    // Not pending right after the request, with no navigation or frame in between: the request was
    // dropped, not put off.
    EXPECT_FALSE(presenter->pending());
}

TEST_F(PromptFixture, APromptWhoseReleaseWentIsDropped)
{
    router.go(QStringLiteral("/player"));
    controller.show(releaseStatus(UpdatePhase::idle));
    presenter->request();
    // A default status carries no release. The request was made for one that is now gone, so
    // leaving the player must look at the current status and not at the one from the time of the
    // request.
    controller.show(UpdateStatus{});
    router.go(QStringLiteral("/settings"));
    frame();
    EXPECT_EQ(sheets, 0);
    EXPECT_FALSE(presenter->pending());
}

// Runs the about page's check with the snackbar and the updater swapped in a provider container.
// The test keeps its own pointer to the snackbar, so it reads the very messages the check posts.
struct AboutCheck : ::testing::Test {
    std::shared_ptr<FakeUpdateController> controller = std::make_shared<FakeUpdateController>();
    std::shared_ptr<SnackbarService> snackbar = std::make_shared<SnackbarService>();
    std::unique_ptr<ProviderContainer> container;

    // Has to come before run(), which dereferences the container.
    void withService(std::shared_ptr<UpdateController> service)
    {
        container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{updateControllerProvider().overrideWithValue(std::move(service)),
                                          snackbarServiceProvider().overrideWithValue(snackbar)});
    }
    // The `alive` value is what the page's callback answers at each call, so false plays a page
    // that has been closed. The task works on the container, which must outlive it.
    QCoro::Task<void> run(bool alive = true, AppLanguage language = AppLanguage::en)
    {
        return checkForUpdatesFromAbout(*container, appLocalizationsFor(language), [alive] { return alive; });
    }
};

TEST_F(AboutCheck, TheNoOpUpdaterSaysAtOnceThatThisIsTheLatestVersion)
{
    withService(std::make_shared<DisabledUpdateController>());
    auto task = run();
    // Ready without a turn of the event loop, as the no-op updater has nothing to wait for.
    EXPECT_TRUE(task.isReady());
    EXPECT_EQ(snackbar->message(), QStringLiteral("You have the latest version."));
}

TEST_F(AboutCheck, EachOutcomeOfTheCheck)
{
    struct Case {
        UpdateCheckOutcome outcome;
        QString message;
        bool sheet;
    };
    const std::vector<Case> cases{
        {UpdateCheckOutcome::upToDate, QStringLiteral("You have the latest version."), false},
        {UpdateCheckOutcome::failed, QStringLiteral("The download failed. Check your internet and try again."), false},
        {UpdateCheckOutcome::forced, QString(), false},
        {UpdateCheckOutcome::optional, QString(), true},
        {UpdateCheckOutcome::refused,
         QStringLiteral("The update server sent older information than before, so it was ignored."), false},
    };
    withService(controller);
    // Read from the same container the check uses, so this is the host in which the check opens
    // its sheet.
    auto host = container->read(updateSheetHostProvider());
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.outcome));
        snackbar->dismiss();
        controller->outcome = c.outcome;
        // Holding the check leaves a moment to see the progress message; unheld, run() would
        // already have reached the outcome when it returns.
        controller->holdCheck = true;
        auto task = run();
        EXPECT_EQ(snackbar->message(), QStringLiteral("Checking for updates…"));
        controller->finishCheck();
        // For a forced or optional outcome the expected text is empty, so the progress message has
        // to be taken away as well.
        EXPECT_EQ(snackbar->message(), c.message);
        EXPECT_EQ(host->showing(), c.sheet);
        if (c.sheet) {
            EXPECT_FALSE(task.isReady()) << "until the sheet closes";
            host->close();
            // Closing may resume the task only through the event loop. Five rounds bound the wait,
            // and a task still unfinished after them fails the check below.
            for (int i = 0; i < 5 && !task.isReady(); ++i)
                QCoreApplication::processEvents();
        }
        EXPECT_TRUE(task.isReady());
    }
}

TEST_F(AboutCheck, ARefusalIsNotCalledAFailedDownloadInAnyLanguage)
{
    withService(controller);
    for (const AppLanguage language : {AppLanguage::en, AppLanguage::fr, AppLanguage::ar}) {
        SCOPED_TRACE(int(language));
        QStringList messages;
        // The order fixes the indexes below: messages[0] is the failure and messages[1] the
        // refusal.
        for (const UpdateCheckOutcome outcome : {UpdateCheckOutcome::failed, UpdateCheckOutcome::refused}) {
            snackbar->dismiss();
            controller->outcome = outcome;
            auto task = run(true, language);
            ASSERT_TRUE(task.isReady());
            messages.append(snackbar->message());
        }
        EXPECT_FALSE(messages[1].isEmpty());
        EXPECT_NE(messages[1], messages[0]);
    }
}

TEST_F(AboutCheck, APageGoneMeanwhileShowsNothing)
{
    withService(controller);
    controller->holdCheck = true;
    auto task = run(false);
    controller->finishCheck();
    // The progress message was posted before the wait and stays; the result that came afterwards
    // adds and removes nothing.
    EXPECT_EQ(snackbar->message(), QStringLiteral("Checking for updates…")) << "left as it was";
}

} // namespace update_prompt_tests
