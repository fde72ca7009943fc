// The LAN backup screen's chip and result page: one table of session
// states and what the chip says in its tone, and the result page of an
// export, of a restore (with and without merged playlists, settings,
// parental control and a safety copy) and of a session the phone ended.

#include "ui/lan/lan_backup_rules.h"

#include "frame/l10n/l10n.h"
#include "ui/backup/backup_texts.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

// Fixes the language to English, so the expected texts below can be written out as literals.
const AppLocalizations &english() { return appLocalizationsFor(AppLanguage::en); }

// Checks the text and the tone together for each row. Several rows carry a phone address and still
// expect the stage's own text, which shows that the stage wins over the plain "Phone connected"
// line.
TEST(LanBackupStatusLine, EachStageGivesItsTextAndTone)
{
    using Stage = LanBackupStage;
    using Tone = LanBackupTone;
    const QString phone = QStringLiteral("192.168.1.20");
    struct Case {
        const char *name;
        LanBackupStatusInputs in;
        // An empty value means that no chip is shown at all, which differs from a chip with an
        // empty text.
        std::optional<LanBackupStatusLine> expected;
    };
    // The address is wrapped in left-to-right isolate marks, so it keeps its order inside
    // right-to-left text. The expected string needs the same marks to match.
    const QString connected = QStringLiteral("Phone connected · ") + isolateLtr(phone);
    // The first flag picks the text about too many wrong numbers, the second the one about nobody
    // answering, and with both off a rejection gets the plain text. The failed row takes its title
    // from the shared backup error texts, so it follows any change there. The last two rows show
    // that neither a left-out address nor an empty one gives a chip.
    const Case cases[] = {
        {"working",
         {Stage::exportWorking, {}, false, false, phone},
         {{QStringLiteral("Preparing the backup…"), Tone::busy}}},
        {"ready",
         {Stage::exportReady, {}, false, false, phone},
         {{QStringLiteral("Backup ready. Waiting for the phone to download it…"), Tone::busy}}},
        {"restoring",
         {Stage::importRestoring, {}, false, false, {}},
         {{QStringLiteral("Restoring the backup…"), Tone::busy}}},
        {"failed",
         {Stage::failed, QStringLiteral("wrong_password"), false, false, phone},
         {{backupErrorTexts(english(), BackupError::wrongPasswordOrDamaged).title, Tone::problem}}},
        {"locked out",
         {Stage::rejected, {}, true, false, phone},
         {{QStringLiteral("The number was wrong too many times, so the phone was refused. Try again in a few minutes."),
           Tone::problem}}},
        {"timed out",
         {Stage::rejected, {}, false, true, phone},
         {{QStringLiteral("Nobody answered on the TV, so the request was rejected. Send it again from the phone."),
           Tone::problem}}},
        {"rejected",
         {Stage::rejected, {}, false, false, phone},
         {{QStringLiteral("Rejected. The phone can change it and send it again."), Tone::problem}}},
        {"expired", {Stage::expired, {}, false, false, phone}, {{QStringLiteral("The code expired"), Tone::problem}}},
        {"check with a phone", {Stage::exportCheck, {}, false, false, phone}, {{connected, Tone::ok}}},
        {"review with a phone", {Stage::importReview, {}, false, false, phone}, {{connected, Tone::ok}}},
        {"idle without a phone", {Stage::idle, {}, false, false, {}}, std::nullopt},
        {"done with an empty address", {Stage::done, {}, false, false, QString()}, std::nullopt},
    };
    // The trace names the row in a failure message, and the loop goes on to the remaining rows
    // after a mismatch.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lanBackupStatusLine(english(), c.in), c.expected);
    }
}

// The request kind picks the page, and the restore summary fills in its detail lines. With no kind
// at all, the phone ended the session itself.
TEST(LanBackupResultView, ExportRestoreAndThePhonesOwnEnd)
{
    const auto exported = lanBackupResultView(english(), LanRequestKind::backupExport, std::nullopt);
    EXPECT_EQ(exported.title, u"Backup saved on your phone");
    EXPECT_EQ(exported.text, u"Keep the file somewhere safe. It holds every login from this TV.");
    EXPECT_TRUE(exported.detail.isEmpty());

    RestoreSummary merged;
    // Four digits, so that the thousands separator shows: 1234 must appear as 1,234.
    merged.playlistsAdded = 1234;
    merged.favoritesAdded = 5;
    // A zero count still gets its line, as the expected detail below ends with a history count of
    // 0. The merged playlists were left unset here and get no line.
    merged.historyRestored = 0;
    const auto plain = lanBackupResultView(english(), LanRequestKind::backupImport, merged);
    EXPECT_EQ(plain.title, u"Backup restored");
    EXPECT_EQ(plain.text, u"Everything from the backup is on this TV now.");
    EXPECT_EQ(plain.detail, QStringLiteral("Playlists added: ") + isolateLtr(u"1,234") +
                                QStringLiteral("\nFavorites added: ") + isolateLtr(u"5") +
                                QStringLiteral("\nWatch history entries: ") + isolateLtr(u"0"));

    // Copies the earlier summary, so the three old lines must stay and each field set below
    // accounts for what is new.
    RestoreSummary replaced = merged;
    replaced.mode = RestoreMode::replace;
    replaced.playlistsMatched = 2;
    replaced.settingsRestored = true;
    replaced.parentalRestored = true;
    replaced.snapshotId = QStringLiteral("snap-1");
    // Splitting into lines checks the order as well as the wording: the merged line has to come
    // between the playlists added and the favorites.
    const QStringList lines =
        lanBackupResultView(english(), LanRequestKind::backupImport, replaced).detail.split(u'\n');
    EXPECT_EQ(
        lines,
        (QStringList{QStringLiteral("Playlists added: ") + isolateLtr(u"1,234"),
                     QStringLiteral("Playlists merged: ") + isolateLtr(u"2"),
                     QStringLiteral("Favorites added: ") + isolateLtr(u"5"),
                     QStringLiteral("Watch history entries: ") + isolateLtr(u"0"),
                     QStringLiteral("App settings restored"), QStringLiteral("Parental control restored"),
                     QStringLiteral("Changed your mind? Use Undo last restore on the Backup and restore screen.")}));
    // A replace without a safety copy says nothing of undoing.
    replaced.snapshotId.reset();
    // The mode is still replace here, so the hint about undoing depends on the snapshot id and not
    // on the mode.
    EXPECT_FALSE(lanBackupResultView(english(), LanRequestKind::backupImport, replaced).detail.contains(u"Undo"));

    const auto phone = lanBackupResultView(english(), std::nullopt, std::nullopt);
    EXPECT_EQ(phone.title, u"Done on the phone");
    EXPECT_EQ(phone.text, u"The phone has finished. You can close this screen.");
}

} // namespace
} // namespace torvel
