// What the update panel shows for each status, in a table over the states
// of the controller, and the update-required page.

#include "ui/update/update_panel_view.h"

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n.h"
#include "ui/update/support/fake_update_controller.h"

#include <gtest/gtest.h>

namespace update_panel_view_tests {

using namespace torvel;
using Kind = UpdatePanelActionKind;

// The tests call the function that turns an update status and a panel context into what the panel
// shows, and compare the result with plain values, so no window or running controller is needed.
// Small builders make the statuses from one shared sample release, and the actions are reduced to
// the few traits the table compares. The table covers the phases and errors; the tests after it
// look at the offer's size and labels, the choice of release notes, and the required page shown
// when no release is known. Texts are compared in English unless a test asks for another language.
const AppLocalizations &english() { return appLocalizationsFor(AppLanguage::en); }

UpdateStatus withRelease(UpdatePhase phase, bool forced = false) { return test::releaseStatus(phase, forced); }

// The status keeps its release, which is what lets the panel offer the installation again after a
// failure. Both optionals may be empty: without a kind the panel shows the network message, and
// without `needed` a space error has to find its figure elsewhere.
UpdateStatus failedWith(std::optional<UpdateErrorKind> kind, std::optional<qint64> needed = std::nullopt)
{
    UpdateStatus s = withRelease(UpdatePhase::error);
    s.errorKind = kind;
    s.neededBytes = needed;
    return s;
}

// The part of an action that the table compares. Labels and icons are left to the later tests, and
// the defaulted comparison lets whole vectors be compared in order.
struct ActionShape {
    Kind kind;
    bool primary;
    bool focus;
    friend bool operator==(const ActionShape &, const ActionShape &) = default;
};

std::vector<ActionShape> shapes(const UpdatePanelView &v)
{
    std::vector<ActionShape> out;
    for (const UpdatePanelAction &a : v.actions)
        out.push_back({a.kind, a.primary, a.initialFocus});
    return out;
}

// The Unicode marks that open a left-to-right isolate and close it. The panel puts them around
// numbers, versions and addresses, so that these keep their order inside right-to-left text. They
// are invisible when printed, so two strings that look equal in a failure may differ by them.
const QString lri = QStringLiteral("\u2066");
const QString pdi = QStringLiteral("\u2069");

TEST(UpdatePanelView, EveryStateOfTheController)
{
    // An empty `message` means that no message is shown, and an empty `progress` means that the
    // fraction is unknown, which is not the same as 0.0.
    struct Case {
        const char *name;
        UpdateStatus status;
        bool closable;
        QString icon;
        QString title;
        std::optional<QString> message;
        std::vector<ActionShape> actions;
        bool busy;
        std::optional<double> progress;
        bool live;
    };
    UpdateStatus checking;
    checking.phase = UpdatePhase::checking;
    // A check that has ended and found nothing: `checked` is set and there is no release. Without
    // `checked` the page that cannot be closed would be the required page, as the last test shows.
    UpdateStatus upToDate;
    upToDate.checked = true;
    // The total is known and nothing is received yet. Its row expects a progress of 0.0, not an
    // empty one, and `busy` false.
    UpdateStatus downloadingZero = withRelease(UpdatePhase::downloading);
    downloadingZero.total = 200000000;
    // 100,000,000 of 200,000,000 bytes give a progress of 0.5 and the text 50%.
    UpdateStatus downloadingHalf = downloadingZero;
    downloadingHalf.received = 100000000;
    // No total is set, so the 5000 bytes received give no fraction: the text stays at 0% and the
    // progress is empty. The size in the release's file is not used in its place.
    UpdateStatus downloadingUnknown = withRelease(UpdatePhase::downloading);
    downloadingUnknown.received = 5000;

    const QString network = QStringLiteral("The download failed. Check your internet and try again.");
    // The values follow the order of the fields in Case. Later is offered beside the installation
    // only when the panel can be closed and the update is not forced, so the signature row, which
    // is not closable, has one action. A need of 3 * 1073741824 bytes reads as 3.0 GB; with no
    // figure given the row expects 278 MB, more than the file's own 190 MB. `live` is true in the
    // cancelled and failed rows and false in the others. The last row is in the checking phase,
    // yet its forced release shows as the required offer.
    const std::vector<Case> cases{
        {"checking", checking, false, "systemUpdate", "Checking for updates…", {}, {}, true, {}, false},
        {"no release, closable",
         upToDate,
         true,
         "checkCircle",
         "You have the latest version.",
         {},
         {{Kind::back, true, true}},
         false,
         {},
         false},
        {"no release, not closable",
         upToDate,
         false,
         "checkCircle",
         "You have the latest version.",
         {},
         {},
         false,
         {},
         false},
        {"cancelled",
         withRelease(UpdatePhase::cancelled),
         true,
         "error",
         "New version available",
         QStringLiteral("Update cancelled. Torvel Player keeps running."),
         {{Kind::startInstall, true, true}, {Kind::later, false, false}},
         false,
         {},
         true},
        {"damaged",
         failedWith(UpdateErrorKind::damaged),
         true,
         "error",
         "New version available",
         QStringLiteral("The download is damaged. Try again."),
         {{Kind::startInstall, true, true}, {Kind::later, false, false}},
         false,
         {},
         true},
        {"signature",
         failedWith(UpdateErrorKind::signature),
         false,
         "error",
         "New version available",
         QStringLiteral("The installer is not signed by Torvel, so it was not opened."),
         {{Kind::startInstall, true, true}},
         false,
         {},
         true},
        {"space with needed bytes",
         failedWith(UpdateErrorKind::space, 3 * 1073741824LL),
         true,
         "error",
         "New version available",
         QStringLiteral("Not enough free space. ") + lri + "3.0" + pdi + " GB needed.",
         {{Kind::startInstall, true, true}, {Kind::later, false, false}},
         false,
         {},
         true},
        {"space without needed bytes",
         failedWith(UpdateErrorKind::space),
         true,
         "error",
         "New version available",
         QStringLiteral("Not enough free space. ") + lri + "278" + pdi + " MB needed.",
         {{Kind::startInstall, true, true}, {Kind::later, false, false}},
         false,
         {},
         true},
        {"install",
         failedWith(UpdateErrorKind::install),
         true,
         "error",
         "New version available",
         QStringLiteral("The installer could not start."),
         {{Kind::startInstall, true, true}, {Kind::later, false, false}},
         false,
         {},
         true},
        {"network",
         failedWith(UpdateErrorKind::network),
         true,
         "error",
         "New version available",
         network,
         {{Kind::startInstall, true, true}, {Kind::later, false, false}},
         false,
         {},
         true},
        {"no kind",
         failedWith(std::nullopt),
         true,
         "error",
         "New version available",
         network,
         {{Kind::startInstall, true, true}, {Kind::later, false, false}},
         false,
         {},
         true},
        {"a forced failure",
         [] {
             // failedWith makes a status that is not forced, so the flag is set here. It changes
             // the title and removes Later, although this row is closable; the message stays that
             // of the network failure.
             UpdateStatus s = failedWith(UpdateErrorKind::network);
             s.forced = true;
             return s;
         }(),
         true,
         "error",
         "Update required",
         network,
         {{Kind::startInstall, true, true}},
         false,
         {},
         true},
        {"waiting for the installer",
         withRelease(UpdatePhase::waitingInstaller),
         true,
         "adminPanel",
         "Waiting for the installer… Accept the Windows prompt to continue.",
         {},
         {},
         true,
         {},
         false},
        {"installing",
         withRelease(UpdatePhase::installing),
         true,
         "installDesktop",
         "Opening the installer…",
         {},
         {},
         true,
         {},
         false},
        {"verifying",
         withRelease(UpdatePhase::verifying),
         true,
         "verified",
         "Checking the download…",
         {},
         {},
         true,
         {},
         false},
        {"downloading at 0",
         downloadingZero,
         true,
         "download",
         "Downloading… " + lri + "0" + pdi + "%",
         {},
         {{Kind::cancelDownload, false, true}},
         false,
         0.0,
         false},
        {"downloading at half",
         downloadingHalf,
         true,
         "download",
         "Downloading… " + lri + "50" + pdi + "%",
         {},
         {{Kind::cancelDownload, false, true}},
         true,
         0.5,
         false},
        {"downloading without a size",
         downloadingUnknown,
         true,
         "download",
         "Downloading… " + lri + "0" + pdi + "%",
         {},
         {{Kind::cancelDownload, false, true}},
         true,
         {},
         false},
        {"the offer",
         withRelease(UpdatePhase::idle),
         true,
         "systemUpdate",
         "New version available",
         "Torvel Player " + lri + "1.0.130" + pdi + " is ready to download.",
         {{Kind::startInstall, true, true}, {Kind::later, false, false}},
         false,
         {},
         false},
        {"the offer on the page",
         withRelease(UpdatePhase::idle),
         false,
         "systemUpdate",
         "New version available",
         "Torvel Player " + lri + "1.0.130" + pdi + " is ready to download.",
         {{Kind::startInstall, true, true}},
         false,
         {},
         false},
        {"the required offer",
         withRelease(UpdatePhase::checking, true),
         true,
         "systemUpdate",
         "Update required",
         "This version is no longer supported. Install version " + lri + "1.0.130" + pdi + " to continue.",
         {{Kind::startInstall, true, true}},
         false,
         {},
         false},
    };
    for (const Case &c : cases) {
        // Names the row in a failure; the checks below do not stop the test, so one run reports
        // all the rows that differ.
        SCOPED_TRACE(c.name);
        UpdatePanelContext context;
        context.closable = c.closable;
        // The whole table runs as a Windows device; the next test covers the difference this makes
        // to the offer.
        context.device.windows = true;
        const UpdatePanelView v = updatePanelView(c.status, context, english());
        EXPECT_EQ(v.icon, c.icon);
        EXPECT_EQ(v.title, c.title);
        EXPECT_EQ(v.message, c.message);
        EXPECT_EQ(shapes(v), c.actions);
        EXPECT_EQ(v.busy, c.busy);
        EXPECT_EQ(v.progress, c.progress);
        EXPECT_EQ(v.live, c.live);
        // This holds even for the row that has no release and is not closable, because its check
        // ended without failing.
        EXPECT_FALSE(v.requiredPage);
    }
}

TEST(UpdatePanelView, TheOfferNamesSizeNotesAndTheWindowsLine)
{
    UpdatePanelContext context;
    context.device.windows = true;
    context.closable = true;
    const UpdatePanelView v = updatePanelView(withRelease(UpdatePhase::idle), context, english());
    // 200,000,000 bytes divided by 1,048,576 are about 190.7, and the size is cut to 190, not
    // rounded up to 191.
    EXPECT_EQ(v.detail, lri + "190" + pdi + " MB");
    EXPECT_EQ(v.lines,
              QStringList{QStringLiteral("Torvel Player closes while the installer runs and opens again afterwards.")});
    EXPECT_EQ(v.actions[0].label, QStringLiteral("Download and install"));
    EXPECT_EQ(v.actions[1].label, QStringLiteral("Later"));
    // The same offer off Windows loses the line about closing during the installation.
    context.device.windows = false;
    EXPECT_TRUE(updatePanelView(withRelease(UpdatePhase::idle), context, english()).lines.isEmpty());
    const UpdatePanelView french =
        updatePanelView(withRelease(UpdatePhase::idle), context, appLocalizationsFor(AppLanguage::fr));
    // Only the unit is translated here: the number and its isolate marks are the same as in
    // English.
    EXPECT_EQ(french.detail, lri + "190" + pdi + " Mo");
}

TEST(UpdatePanelView, NotesByLanguage)
{
    // The release is copied out of the temporary status, so the helper below is free to change it.
    ReleaseManifest r = *test::releaseStatus(UpdatePhase::idle).release;
    // Replaces the notes of `r` and asks for the one in `language`. The language codes also go
    // into a list, since that is what keeps the order in which the notes were written.
    const auto note = [&](std::initializer_list<std::pair<const char *, const char *>> notes, const char *language) {
        r.notes.clear();
        r.noteLanguages.clear();
        for (const auto &[key, text] : notes) {
            r.notes.insert(QString::fromLatin1(key), QString::fromUtf8(text));
            r.noteLanguages.append(QString::fromLatin1(key));
        }
        return releaseNotesFor(r, QString::fromLatin1(language));
    };
    // The English note is blank, so the choice moves on to the first usable one. That is French,
    // the first in the list; in alphabetical order it would have been German.
    EXPECT_EQ(note({{"fr", "Listes plus rapides"}, {"en", "  "}, {"de", "Schneller"}}, "en"),
              QStringLiteral("Listes plus rapides"))
        << "the first note that is not blank, in the document's order";
    // There is no Arabic note, and English is preferred to the French one although French comes
    // first.
    EXPECT_EQ(note({{"fr", "Vite"}, {"en", "Fast"}}, "ar"), QStringLiteral("Fast"));
    EXPECT_EQ(note({{"fr", "Vite"}, {"en", "Fast"}}, "fr"), QStringLiteral("Vite"));
    // Spaces and line ends count when deciding whether a note is blank, but they are not trimmed
    // from the one returned.
    EXPECT_EQ(note({{"en", " Fast\n"}}, "en"), QStringLiteral(" Fast\n")) << "as written";
    // When all the notes are blank the result is no note at all, not an empty text.
    EXPECT_EQ(note({{"fr", " "}, {"en", ""}}, "fr"), std::nullopt);
    EXPECT_EQ(note({}, "fr"), std::nullopt);
}

TEST(UpdatePanelView, TheRequiredPageWithoutARelease)
{
    const std::optional<QUrl> site = QUrl(QStringLiteral("https://torvel.example/"));
    UpdatePanelContext page;
    page.siteAddress = site;
    // Two ways of not knowing whether a release exists: no check has been made, or the check has
    // failed. Both must lead to the same page.
    UpdateStatus unchecked;
    UpdateStatus failed;
    failed.checked = true;
    failed.failed = true;
    for (const UpdateStatus &s : {unchecked, failed}) {
        const UpdatePanelView v = updatePanelView(s, page, english());
        EXPECT_TRUE(v.requiredPage);
        EXPECT_EQ(v.title, QStringLiteral("Update required"));
        EXPECT_EQ(v.message, "This version is no longer supported. Download the new version from " + lri +
                                 "https://torvel.example/" + pdi + ".");
        // An assertion that ends the test, because the second action is read by index below.
        ASSERT_EQ(v.actions.size(), 2);
        EXPECT_EQ(shapes(v), (std::vector<ActionShape>{{Kind::check, true, true}, {Kind::openSite, false, false}}));
        EXPECT_EQ(v.actions[1].icon, QStringLiteral("openInNew"));
        // The address is handed over separately only where no button opens it, as on the
        // television below.
        EXPECT_EQ(v.siteAddress, std::nullopt);
        EXPECT_FALSE(v.busy);
    }
    // On a television the button goes and the address is filled in, so that the page can show it
    // as a code to scan.
    page.device.television = true;
    const UpdatePanelView tv = updatePanelView(unchecked, page, english());
    EXPECT_EQ(shapes(tv), (std::vector<ActionShape>{{Kind::check, true, true}})) << "a QR code instead of the button";
    EXPECT_EQ(tv.siteAddress, site);
    EXPECT_TRUE(updateRequiredPageView(true, false, site, english()).busy) << "while a check runs";
    // Without an address there is nothing to open, so checking again is the one action left.
    EXPECT_EQ(updateRequiredPageView(false, false, std::nullopt, english()).actions.size(), 1);

    // Copied from the television page, so being closable is the only difference between the two
    // contexts.
    UpdatePanelContext sheet = page;
    sheet.closable = true;
    EXPECT_FALSE(updatePanelView(unchecked, sheet, english()).requiredPage) << "the sheet never shows it";

    // With `working` false the unchecked status that gave the required page above now reads as up
    // to date. There is no action either, since this panel is not closable and has no Back.
    UpdatePanelContext noop;
    noop.working = false;
    const UpdatePanelView latest = updatePanelView(unchecked, noop, english());
    EXPECT_EQ(latest.title, QStringLiteral("You have the latest version."));
    EXPECT_TRUE(latest.actions.isEmpty());
}

} // namespace update_panel_view_tests
