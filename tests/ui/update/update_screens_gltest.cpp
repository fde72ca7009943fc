// The update panel, the update-required page and the update sheet in the
// application's real window over a controller the test drives: the texts
// and buttons of each state, the initial focus, the mirroring, the QR code
// on a television, and "Later" in the sheet. Screenshots of each state in
// English, French and Arabic.

#include "ui/update/update_panel_model.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"
#include "ui/update/support/fake_update_controller.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

namespace update_screens_window_tests {

using namespace torvel;
using test::FakeUpdateController;
using test::must;
using test::releaseStatus;
using test::UiHarness;
using test::UiProbe;

// A language to open the window in, and whether its layout is expected to run from right to left.
struct ScreenLanguage {
    const char *code;
    bool mirrored;
};
const ScreenLanguage kUpdateLanguages[] = {{"en", false}, {"fr", false}, {"ar", true}};

// Opens the application at the update page over a fake controller. The controller is declared
// before ui_ because members are initialised in that order: the constructor passes it into the
// harness, and it also outlives the window.
class UpdateWindow {
public:
    UpdateWindow(const char *language, FormFactor formFactor = FormFactor::desktop)
        : ui_(test::inLanguage(language,
                               {.formFactor = formFactor,
                                .location = QStringLiteral("/update"),
                                .overrides = {updateControllerProvider().overrideWithValue(
                                                  std::static_pointer_cast<UpdateController>(controller)),
                                              updateSiteAddressProvider().overrideWithValue(
                                                  std::make_shared<QUrl>(QStringLiteral("https://torvel.example/")))}}))
    {
        // The harness's form factor and the controller's own television fact are separate
        // settings, kept in step here so that the page and the updater agree about the device.
        controller->facts.television = formFactor == FormFactor::tv;
        ui_.settle();
    }
    std::shared_ptr<FakeUpdateController> controller = std::make_shared<FakeUpdateController>();
    UiHarness &ui() { return ui_; }
    // Publishes the status and lets the window settle, so that a probe or screenshot taken next
    // sees the new state and not the one before.
    void show(const UpdateStatus &status)
    {
        controller->show(status);
        ui_.settle();
    }
    UiProbe probe() { return UiProbe(ui_.window()); }
    QString text(const char *key) { return must(probe(), key).text.value_or(QString()); }

private:
    UiHarness ui_;
};

// The button is its scope's focus: the page's first focus once the page
// has it.
bool claimsFocus(const UiProbe &probe, const char *key)
{
    // hasFocus() is true for the item its focus scope has chosen, even while the scope itself
    // lacks the active focus. A missing item gives false.
    QQuickItem *item = probe.item(QString::fromLatin1(key));
    return item && item->hasFocus();
}

// The total is fixed at 200000000, so 100000000 is a download half done and 0 one that has not
// received anything yet.
UpdateStatus downloadingAt(qint64 received)
{
    UpdateStatus s = releaseStatus(UpdatePhase::downloading);
    s.received = received;
    s.total = 200000000;
    return s;
}

UpdateStatus failure(UpdateErrorKind kind)
{
    UpdateStatus s = releaseStatus(UpdatePhase::error);
    s.errorKind = kind;
    return s;
}

TEST(UpdateScreens, EachStateOfThePanelInTheThreeLanguages)
{
    for (const ScreenLanguage &language : kUpdateLanguages) {
        SCOPED_TRACE(language.code);
        UpdateWindow w(language.code);
        const QString lang = QString::fromLatin1(language.code);
        // Each language has its own window and controller, so the count starts from zero and one
        // opening gives exactly one.
        EXPECT_EQ(w.controller->checksOnOpen, 1) << "the page's panel refreshes as it opens";

        // The default status has no release: the page can then only offer to check or to open the
        // site. On a desktop the site is a button, so there is no QR code.
        UpdateStatus unchecked;
        w.show(unchecked);
        EXPECT_TRUE(test::shown(w.probe(), "update-action-check"));
        EXPECT_TRUE(test::shown(w.probe(), "update-action-site"));
        EXPECT_FALSE(test::shown(w.probe(), "update-panel-qr"));
        test::saveScreenshot(w.ui().window(), QStringLiteral("update-required-") + lang);

        w.show(releaseStatus(UpdatePhase::idle));
        EXPECT_TRUE(claimsFocus(w.probe(), "update-action-install"));
        EXPECT_FALSE(test::shown(w.probe(), "update-action-later")) << "the page has no close action";
        EXPECT_TRUE(test::shown(w.probe(), "update-panel-notes"));
        EXPECT_EQ(must(w.probe(), "update-panel-title").mirrored, language.mirrored);
        test::saveScreenshot(w.ui().window(), QStringLiteral("update-offer-") + lang);

        // States that are only drawn and saved as pictures; the name becomes part of the
        // screenshot's file name, so it must be unique. The expectations for some of them follow
        // after the loop.
        const struct {
            const char *name;
            UpdateStatus status;
        } states[] = {
            {"downloading", downloadingAt(100000000)},
            {"downloading-start", downloadingAt(0)},
            {"verifying", releaseStatus(UpdatePhase::verifying)},
            {"installing", releaseStatus(UpdatePhase::installing)},
            {"waiting", releaseStatus(UpdatePhase::waitingInstaller)},
            {"cancelled", releaseStatus(UpdatePhase::cancelled)},
            {"damaged", failure(UpdateErrorKind::damaged)},
            {"signature", failure(UpdateErrorKind::signature)},
            {"space", failure(UpdateErrorKind::space)},
            {"install", failure(UpdateErrorKind::install)},
            {"network", failure(UpdateErrorKind::network)},
        };
        for (const auto &state : states) {
            SCOPED_TRACE(state.name);
            w.show(state.status);
            test::saveScreenshot(w.ui().window(), QStringLiteral("update-%1-%2").arg(QLatin1String(state.name), lang));
        }
        w.show(downloadingAt(100000000));
        EXPECT_TRUE(test::shown(w.probe(), "update-panel-bar"));
        // With nothing received the bar is hidden, yet the download is already running and has to
        // stay cancellable.
        w.show(downloadingAt(0));
        EXPECT_FALSE(test::shown(w.probe(), "update-panel-bar")) << "no bar at 0";
        EXPECT_TRUE(test::shown(w.probe(), "update-action-cancel"));
        w.show(failure(UpdateErrorKind::network));
        // After a failed download the install button is back, so the user can try again from the
        // same panel.
        EXPECT_TRUE(test::shown(w.probe(), "update-action-install"));
        // Read last, so a warning raised by any state shown above fails the test for this
        // language.
        EXPECT_TRUE(w.ui().warnings().isEmpty()) << w.ui().warnings().join(u'\n').toStdString();
    }
}

TEST(UpdateScreens, TheRequiredPageOnATelevisionShowsTheQrCode)
{
    for (const ScreenLanguage &language : kUpdateLanguages) {
        SCOPED_TRACE(language.code);
        UpdateWindow w(language.code, FormFactor::tv);
        w.show(UpdateStatus{});
        // The television shows the address as a QR code in place of the site button. With no
        // release to install, the first focus falls on the check.
        EXPECT_TRUE(test::shown(w.probe(), "update-panel-qr"));
        EXPECT_FALSE(test::shown(w.probe(), "update-action-site"));
        EXPECT_TRUE(claimsFocus(w.probe(), "update-action-check"));
        test::saveScreenshot(w.ui().window(),
                             QStringLiteral("update-required-%1-tv").arg(QLatin1String(language.code)));
    }
}

TEST(UpdateScreens, TheSheetOffersLaterWhichSnoozesAndCloses)
{
    for (const ScreenLanguage &language : kUpdateLanguages) {
        SCOPED_TRACE(language.code);
        UpdateWindow w(language.code);
        w.show(releaseStatus(UpdatePhase::idle));
        // Kept in a variable because this task finishes when the sheet closes, which the test
        // waits for further down.
        auto sheet = showUpdateSheet(w.ui().container());
        w.ui().settlePopups();
        // The update page lies below with a panel of its own, but that one has no "Later"; seeing
        // the button therefore proves that the sheet is up.
        ASSERT_TRUE(test::waitUntil([&] { return test::shown(w.probe(), "update-action-later"); }));
        EXPECT_LE(must(w.probe(), "update-panel").rect.width(), 632.0) << "within the sheet's 680";
        // Asks for the window's real focus and not just the scope's choice, since the key presses
        // below go to the focused item. It may arrive after the popup has settled, hence the wait.
        EXPECT_TRUE(test::waitUntil([&] { return w.probe().focusKey() == QLatin1String("update-action-install"); }));
        test::saveScreenshot(w.ui().window(), QStringLiteral("update-sheet-") + QLatin1String(language.code));

        test::KeyScript keys(w.ui().window());
        // "Later" comes after the install button in reading order, so in the mirrored layout it
        // lies to the left.
        keys.press(language.mirrored ? Qt::Key_Left : Qt::Key_Right);
        ASSERT_TRUE(test::waitUntil([&] { return w.probe().focusKey() == QLatin1String("update-action-later"); }))
            << w.probe().focusKey().toStdString();
        keys.press(Qt::Key_Return);
        // The finished task shows that the sheet closed; the count below shows that the same press
        // also snoozed, and only once.
        ASSERT_TRUE(test::waitUntil([&] { return sheet.isReady(); }));
        EXPECT_EQ(w.controller->snoozes, 1);
        // Lets the closing sheet go before looking for its button, which may otherwise still be
        // found.
        w.ui().settlePopups();
        EXPECT_FALSE(test::shown(w.probe(), "update-action-later"));
    }
}

} // namespace update_screens_window_tests
