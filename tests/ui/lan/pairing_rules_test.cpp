// The pairing page's rules: sizes, activity lines, network and kind labels,
// the approval dialog's rows, the body and panels for each state, the
// arrangement limits, the countdown ring, the approval dialog's answers on a
// hand-moved clock, and the QR code's painted modules against libqrencode.

#include "ui/lan/pairing_request_dialog.h"
#include "ui/lan/pairing_rules.h"

#include "frame/async/async_completer.h"
#include "frame/l10n/app_localizations.h"
#include "lan/lan_pairing_server.h"
#include "support/manual_timer_clock.h"
#include "support/run_task.h"
#include "ui/kit/qr_code.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <qrencode.h>

namespace pairing_rules_tests {

using namespace torvel;
using namespace std::chrono_literals;

const AppLocalizations &en() { return appLocalizationsFor(AppLanguage::en); }

QString plain(QString text)
{
    // These are the Unicode isolates: U+2066 opens a left-to-right run, U+2068 takes the direction
    // of its first strong character, and U+2069 closes either. Removing them lets expected texts
    // be written plainly; a test that cares about the marks must look at the raw text instead.
    for (const QChar mark : {QChar(0x2066), QChar(0x2068), QChar(0x2069)})
        text.remove(mark);
    return text;
}

TEST(PairingRules, TransferSizesInMegabytesFromOneMegabyteAndKilobytesRoundedUpBelow)
{
    // The English text is read as UTF-8, the French and Arabic ones as UTF-16, which is why the
    // loop converts them differently.
    struct Case {
        qint64 bytes;
        const char *en;
        const char16_t *fr;
        const char16_t *ar;
    };
    // The limit is 1,048,576 bytes. 1,572,864 divided by it is 1.5 MB, while one byte under the
    // limit is 1023.999 KB and rounds up to 1024 KB instead of becoming 1.0 MB. A single byte also
    // rounds up, to 1 KB, and a negative size is shown as zero.
    const Case cases[] = {
        {1'572'864, "1.5 MB", u"1.5 Mo", u"1.5 م.ب"},
        {1'048'576, "1.0 MB", u"1.0 Mo", u"1.0 م.ب"},
        {1'048'575, "1024 KB", u"1024 Ko", u"1024 ك.ب"},
        {1, "1 KB", u"1 Ko", u"1 ك.ب"},
        {0, "0 KB", u"0 Ko", u"0 ك.ب"},
        {-5, "0 KB", u"0 Ko", u"0 ك.ب"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString text = formatTransferSize(en(), c.bytes);
        EXPECT_EQ(plain(text), QString::fromUtf8(c.en));
        // Checked on the raw text, since `plain` would have removed the very mark in question.
        EXPECT_TRUE(text.startsWith(QChar(0x2066))) << "the number is isolated";
        EXPECT_EQ(plain(formatTransferSize(appLocalizationsFor(AppLanguage::fr), c.bytes)), QString::fromUtf16(c.fr));
        EXPECT_EQ(plain(formatTransferSize(appLocalizationsFor(AppLanguage::ar), c.bytes)), QString::fromUtf16(c.ar));
    }
}

TEST(PairingRules, ActivityOfEachRequestStateAndKind)
{
    using K = LanRequestKind;
    using S = LanRequestState;
    using A = PairingActivityKind;
    // An empty `activity` means that the request has no line to show in that state.
    struct Case {
        std::optional<QString> detail;
        K kind;
        std::optional<PlaylistKind> playlistKind;
        S state;
        std::optional<A> activity;
    };
    // The state alone does not decide the line. While testing, the kinds choose between preparing
    // a backup, testing a playlist and testing a login; a rejected request counts as timed out
    // only when its detail is "timeout". Waiting for the TV, added, ready and expired give no
    // line.
    const Case cases[] = {
        {{}, K::backupExport, {}, S::testing, A::preparingBackup},
        {{}, K::backupImport, {}, S::testing, A::preparingBackup},
        {{}, K::m3uFile, PlaylistKind::m3uFile, S::testing, A::testingPlaylist},
        {{}, K::playlist, PlaylistKind::xtream, S::testing, A::testingLogin},
        {{}, K::playlist, PlaylistKind::m3uUrl, S::testing, A::testingPlaylist},
        {QStringLiteral("auth"), K::playlist, PlaylistKind::xtream, S::failed, A::failed},
        {QStringLiteral("timeout"), K::playlist, PlaylistKind::xtream, S::rejected, A::timedOut},
        {{}, K::playlist, PlaylistKind::xtream, S::rejected, A::rejected},
        {{}, K::playlist, PlaylistKind::xtream, S::waitingTv, {}},
        {{}, K::playlist, PlaylistKind::xtream, S::added, {}},
        {{}, K::backupExport, {}, S::ready, {}},
        {{}, K::playlist, PlaylistKind::xtream, S::expired, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(enumText(c.state).toStdString() + " " + enumText(c.kind).toStdString());
        const auto got = pairingActivityFor(c.detail, c.kind, c.playlistKind, c.state);
        // Stops the test if only one side has a value, because the comparison below dereferences
        // both.
        ASSERT_EQ(got.has_value(), c.activity.has_value());
        if (got) {
            EXPECT_EQ(got->kind, *c.activity);
            // Only a failure must carry its detail onwards, as `pairingActivityText` picks the
            // sentence from it.
            if (got->kind == A::failed) {
                EXPECT_EQ(got->detail, *c.detail);
            }
        }
    }
}

TEST(PairingRules, ActivityTextsWithTheFailureOfAnUnknownOrEmptyDetailAsASaveFailure)
{
    // Expected twice below: for the "storage" detail and for an empty one, so a failure without a
    // reason still gets a sentence that tells the user what to do.
    const QString couldNotSave = QStringLiteral("This TV couldn't save it. Send it again from the phone.");
    struct Case {
        PairingActivityKind kind;
        const char *detail;
        QString text;
    };
    const Case cases[] = {
        {PairingActivityKind::failed, "storage", couldNotSave},
        {PairingActivityKind::failed, "", couldNotSave},
        {PairingActivityKind::failed, "auth",
         QStringLiteral("The server refused this login. Fix it on the phone and send it again.")},
        {PairingActivityKind::failed, "not_m3u",
         QStringLiteral("That link is not an M3U playlist. Check it on the phone.")},
        {PairingActivityKind::timedOut, "",
         QStringLiteral("Nobody answered on the TV, so the request was rejected. Send it again from the phone.")},
        {PairingActivityKind::testingLogin, "", QStringLiteral("Checking the login…")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.detail);
        // The middle member is the phone's address, left empty here because none of these
        // sentences needs it; the connected line below fills it.
        EXPECT_EQ(pairingActivityText(en(), {c.kind, {}, QString::fromLatin1(c.detail)}), c.text);
    }
    // Uses Arabic and the raw text: in a right-to-left sentence the parts of an address could be
    // reordered on screen unless it is wrapped in its own left-to-right isolate.
    const QString connected =
        pairingActivityText(appLocalizationsFor(AppLanguage::ar), {PairingActivityKind::connected, "192.168.1.20", {}});
    EXPECT_TRUE(connected.contains(QStringLiteral("\u2066192.168.1.20\u2069"))) << "the address keeps its order";
    EXPECT_EQ(pairingActivityLook(PairingActivityKind::testingPlaylist), LanTones::Tone::Progress);
    EXPECT_EQ(pairingActivityLook(PairingActivityKind::rejected), LanTones::Tone::Error);
}

TEST(PairingRules, KindChipsAndDialogRowsByKind)
{
    // A login gives three rows: server, user and programme guide. `hasEpg` is left unset, so the
    // last one reads "Automatic".
    LanRequestSummary xtream;
    xtream.kind = LanRequestKind::playlist;
    xtream.playlistKind = PlaylistKind::xtream;
    xtream.server = QStringLiteral("tv.example.net:8080");
    xtream.user = QStringLiteral("j•••n");
    EXPECT_EQ(pairingKindChip(en(), xtream), (PairingLabel{QStringLiteral("Xtream login"), QStringLiteral("server")}));
    const auto rows = pairingSummaryRows(en(), xtream);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].label, QStringLiteral("Server"));
    EXPECT_EQ(plain(rows[0].value), QStringLiteral("tv.example.net:8080"));
    EXPECT_EQ(rows[1].label, QStringLiteral("User"));
    EXPECT_EQ(rows[2].value, QStringLiteral("Automatic"));

    // A file has no server or user, so its size comes first. 1,572,864 bytes read as 1.5 MB, the
    // same result as in the size test above.
    LanRequestSummary file;
    file.kind = LanRequestKind::m3uFile;
    file.size = 1'572'864;
    EXPECT_EQ(pairingKindChip(en(), file).label, QStringLiteral("M3U file"));
    const auto fileRows = pairingSummaryRows(en(), file);
    ASSERT_EQ(fileRows.size(), 2);
    EXPECT_EQ(plain(fileRows[0].value), QStringLiteral("1.5 MB"));
    EXPECT_EQ(fileRows[1].value, QStringLiteral("From the playlist"));

    // With `hasEpg` set and no server or user given, the guide row comes first. `value(0)` returns
    // an empty row when the list is empty, so a missing row fails the comparison instead of
    // reading out of range.
    LanRequestSummary link;
    link.kind = LanRequestKind::playlist;
    link.playlistKind = PlaylistKind::m3uUrl;
    link.hasEpg = true;
    EXPECT_EQ(pairingKindChip(en(), link).label, QStringLiteral("M3U link"));
    EXPECT_EQ(pairingSummaryRows(en(), link).value(0).value, QStringLiteral("Own EPG link"));

    LanRequestSummary backup;
    backup.kind = LanRequestKind::backupImport;
    backup.encrypted = true;
    EXPECT_EQ(pairingKindChip(en(), backup), (PairingLabel{QStringLiteral("Backup"), QStringLiteral("backup")}));
    EXPECT_EQ(pairingSummaryRows(en(), backup).value(0).value, QStringLiteral("Protected with a password"));
}

TEST(PairingRules, TransportLabels)
{
    EXPECT_EQ(lanTransportLabel(en(), LanTransport::cellular), QStringLiteral("Mobile data"));
    EXPECT_EQ(lanTransportLabel(en(), LanTransport::other), QStringLiteral("Network"));
    EXPECT_EQ(lanTransportIcon(LanTransport::vpn), QStringLiteral("vpnLock"));
}

TEST(PairingRules, TheBodyAndPanelOfEveryStateWithTypingOfferedOnlyWhenAddingAPlaylist)
{
    // The key and the two actions are compared only when the body is a panel; the preparing and
    // waiting rows leave them empty.
    struct Case {
        LanMode mode;
        bool declined;
        LanUiState state;
        PairingBody body;
        const char *key;
        const char *primary;
        const char *secondary;
    };
    using M = LanMode;
    using S = LanUiState;
    // A declined start wins over the session state: the waiting state then shows the not-running
    // panel instead of the code. When adding a playlist, a missing network makes typing the first
    // action and starting the second, whereas the no-port and expired panels keep starting first.
    // Backup rows never offer typing. The closed panel offers only a start even when adding a
    // playlist, and the done panel only a finish.
    const Case cases[] = {
        {M::addPlaylist, false, S::idle, PairingBody::preparing, "", "", ""},
        {M::addPlaylist, false, S::starting, PairingBody::preparing, "", "", ""},
        {M::addPlaylist, false, S::waiting, PairingBody::waiting, "", "", ""},
        {M::addPlaylist, true, S::waiting, PairingBody::panel, "pairing-not-running", "start", "typeOnTv"},
        {M::backup, true, S::idle, PairingBody::panel, "pairing-not-running", "start", ""},
        {M::addPlaylist, false, S::noNetwork, PairingBody::panel, "pairing-no-network", "typeOnTv", "start"},
        {M::backup, false, S::noNetwork, PairingBody::panel, "pairing-no-network", "start", ""},
        {M::addPlaylist, false, S::noPort, PairingBody::panel, "pairing-no-port", "start", "typeOnTv"},
        {M::backup, false, S::noPort, PairingBody::panel, "pairing-no-port", "start", ""},
        {M::addPlaylist, false, S::expired, PairingBody::panel, "pairing-expired", "start", "typeOnTv"},
        {M::backup, false, S::expired, PairingBody::panel, "pairing-expired", "start", ""},
        {M::addPlaylist, false, S::closed, PairingBody::panel, "pairing-closed", "start", ""},
        {M::addPlaylist, false, S::done, PairingBody::panel, "pairing-result", "finish", ""},
    };
    for (const Case &c : cases) {
        // The trace names all three inputs, because several rows share a state and differ only in
        // mode or in a declined start.
        SCOPED_TRACE(enumText(c.state).toStdString() + (c.mode == M::backup ? " backup" : "") +
                     (c.declined ? " declined" : ""));
        PairingPageInput input;
        input.mode = c.mode;
        input.startDeclined = c.declined;
        input.state = c.state;
        const PairingPageBody body = pairingPageBody(en(), input);
        EXPECT_EQ(body.body, c.body);
        if (c.body != PairingBody::panel)
            continue;
        EXPECT_EQ(body.panel.key, QString::fromLatin1(c.key));
        EXPECT_EQ(body.panel.primaryAction, QString::fromLatin1(c.primary));
        EXPECT_EQ(body.panel.secondaryAction, QString::fromLatin1(c.secondary));
        // The label and the action must be empty together, so that no second button appears
        // without a text or without an effect.
        EXPECT_EQ(body.panel.secondaryLabel.isEmpty(), QString::fromLatin1(c.secondary).isEmpty());
    }
}

TEST(PairingRules, ResultPanelsForAPlaylistAddedAnUpdatedLoginAndABackup)
{
    // One input is changed step by step through this test, so every later check also depends on
    // the values set before it. The mode stays at its default until the backup step.
    PairingPageInput input;
    input.state = LanUiState::done;
    LanRequestSummary summary;
    summary.kind = LanRequestKind::playlist;
    summary.playlistKind = PlaylistKind::xtream;
    summary.name = QStringLiteral("Salon");
    input.resultSummary = summary;

    PairingPanelView added = pairingPageBody(en(), input).panel;
    EXPECT_EQ(added.title, QStringLiteral("Playlist added"));
    EXPECT_EQ(plain(added.message), QStringLiteral("Salon is on this TV now. It updates in the background."));
    EXPECT_TRUE(added.detail.isEmpty());
    EXPECT_EQ(added.tone, PairingTone::success);

    // The "updated" detail changes the title from an added playlist to an updated login, and the
    // expiry date fills the detail line that was empty before.
    input.resultDetail = QStringLiteral("updated");
    input.resultExpires = QStringLiteral("2027-03-01");
    const PairingPanelView updated = pairingPageBody(en(), input).panel;
    EXPECT_EQ(updated.title, QStringLiteral("Login updated"));
    EXPECT_EQ(plain(updated.detail), QStringLiteral("Account valid until 2027-03-01"));
    // The name may be in any script, so it sits in an isolate that takes its direction from the
    // text itself (U+2068); the date is forced left to right (U+2066).
    const PairingPanelView arabic = pairingPageBody(appLocalizationsFor(AppLanguage::ar), input).panel;
    EXPECT_TRUE(arabic.message.startsWith(QStringLiteral("أصبحت \u2068Salon\u2069")));
    EXPECT_TRUE(arabic.detail.contains(QStringLiteral("\u20662027-03-01\u2069")));

    // Without a name the sentence is built around "Your playlist" rather than leaving a gap where
    // the name would stand.
    input.resultSummary->name.reset();
    EXPECT_EQ(pairingPageBody(en(), input).panel.message,
              QStringLiteral("Your playlist is on this TV now. It updates in the background."));

    // Either condition is enough for the phone's result panel: first the backup mode with a
    // playlist summary, then the playlist mode with a backup summary.
    input.mode = LanMode::backup;
    EXPECT_EQ(pairingPageBody(en(), input).panel.title, QStringLiteral("Done on the phone"));
    input.mode = LanMode::addPlaylist;
    input.resultSummary->kind = LanRequestKind::backupExport;
    const PairingPanelView backup = pairingPageBody(en(), input).panel;
    EXPECT_EQ(backup.title, QStringLiteral("Done on the phone"));
    // The expiry date is still set from the earlier step, so this shows that a backup result
    // ignores it.
    EXPECT_TRUE(backup.detail.isEmpty());
}

TEST(PairingRules, ArrangementLimitsAndTheCountdownRing)
{
    // Both limits are inclusive: the wide page starts at exactly 720 and the side-by-side chooser
    // at exactly 452, with one less on the other side of each.
    EXPECT_FALSE(pairingPageIsWide(719));
    EXPECT_TRUE(pairingPageIsWide(720));
    EXPECT_FALSE(pairingChooserSideBySide(451));
    EXPECT_TRUE(pairingChooserSideBySide(452));
    EXPECT_EQ(pairingQrSize(false), 208);
    EXPECT_EQ(pairingQrSize(true), 248);

    // Times are in milliseconds. 600,000 is ten minutes and fills the ring; 60,000 is already
    // urgent, so that limit is inclusive; and a negative time is held at an empty ring and 0:00
    // instead of showing a minus sign.
    const PairingRing full = pairingRingOf(en(), 600'000);
    EXPECT_DOUBLE_EQ(full.fraction, 1.0);
    EXPECT_EQ(full.clock, QStringLiteral("10:00"));
    EXPECT_FALSE(full.urgent);
    EXPECT_EQ(plain(full.accessibleName), QStringLiteral("Code valid for 10:00"));
    const PairingRing minute = pairingRingOf(en(), 60'000);
    EXPECT_TRUE(minute.urgent);
    EXPECT_EQ(minute.clock, QStringLiteral("1:00"));
    const PairingRing over = pairingRingOf(en(), -3'000);
    EXPECT_DOUBLE_EQ(over.fraction, 0.0);
    EXPECT_EQ(over.clock, QStringLiteral("0:00"));
}

// Runs the dialog's model without a window: time moves only through `seconds`, and each decision
// the model announces is appended to `answers`, where a second answer to the same request would
// show up.
struct DialogFixture : ::testing::Test {
    // The dialogs' waits for the close signal end on the event loop.
    void TearDown() override
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
    std::shared_ptr<test::ManualTimerClock> clock = std::make_shared<test::ManualTimerClock>();
    CompleterPtr closeSignal = makeCompleter();
    // Each dialog has a close signal of its own, as each prompt gives.
    std::unique_ptr<PairingRequestDialogModel> open(LanRequestSummary summary)
    {
        // Replaced before the dialog is built, so `closeSignal` belongs to the dialog opened last.
        // A signal already completed for an earlier dialog cannot close the new one.
        closeSignal = makeCompleter();
        summary.peer = QStringLiteral("192.168.1.20");
        // The whole wait is 120,000 ms, or 2:00, which the countdown and the bar's fraction are
        // measured against. The peer was set on a copy of the summary, so the caller's own stays
        // as it was.
        auto dialog = std::make_unique<PairingRequestDialogModel>(en(), summary, 120'000, closeSignal, clock);
        // The connection ends with the dialog, its sender. All dialogs of one test write to the
        // same list, so a test that opens several has to clear it before it compares again.
        QObject::connect(dialog.get(), &PairingRequestDialogModel::finishedWith,
                         [this](PairingDecision d) { answers.append(d); });
        return dialog;
    }
    void seconds(int n)
    {
        // Advances second by second instead of in one jump, so the countdown passes through each
        // value as it would on a running clock.
        for (int i = 0; i < n; ++i)
            clock->advance(1000ms);
    }
    QList<PairingDecision> answers;
};

// Leaves the peer empty, because `open` fills it in.
LanRequestSummary xtreamSummary(bool duplicate)
{
    LanRequestSummary s;
    s.kind = LanRequestKind::playlist;
    s.playlistKind = PlaylistKind::xtream;
    s.duplicate = duplicate;
    s.name = QStringLiteral("Salon");
    return s;
}

TEST_F(DialogFixture, NoAnswerFor120SecondsTimesOutWithTheBarWarmFrom60SecondsLeft)
{
    auto dialog = open(xtreamSummary(false));
    EXPECT_EQ(plain(dialog->countdown()), QStringLiteral("Rejects by itself in 2:00"));
    EXPECT_FALSE(dialog->urgent());
    // After 59 seconds 61 are left and the bar is still calm. One more second leaves 60, which is
    // already urgent, and 60 of 120 is the fraction 0.5.
    seconds(59);
    EXPECT_FALSE(dialog->urgent());
    seconds(1);
    EXPECT_TRUE(dialog->urgent());
    EXPECT_DOUBLE_EQ(dialog->fraction(), 0.5);
    EXPECT_EQ(plain(dialog->countdown()), QStringLiteral("Rejects by itself in 1:00"));
    // Brings the total to 120 seconds, where the model answers for the user. The ASSERT also
    // requires that it has answered only once.
    seconds(60);
    ASSERT_EQ(answers, QList<PairingDecision>{PairingDecision::timedOut});
    EXPECT_EQ(plain(dialog->countdown()), QStringLiteral("Rejects by itself in 0:00"));
    // Later presses and signals change nothing.
    dialog->add();
    dialog->reject();
    closeSignal->complete();
    seconds(5);
    EXPECT_EQ(answers.size(), 1);
    // The result can still be awaited after the decision, and it gives the first answer, not the
    // later add, reject or close.
    EXPECT_EQ(test::runTask(dialog->result()), PairingDecision::timedOut);
}

TEST_F(DialogFixture, TheCloseSignalClosesWithoutAnAnswerAndEscapeRejects)
{
    auto closing = open(xtreamSummary(false));
    // Completing the signal reaches the model through the event loop, hence the wait. A dismissal,
    // further down, gives its answer before the call returns.
    closeSignal->complete();
    ASSERT_TRUE(test::waitUntil([&] { return !answers.isEmpty(); }));
    EXPECT_EQ(answers, QList<PairingDecision>{PairingDecision::closed});

    // The first dialog has left `closed` in the list, which would spoil the exact comparison that
    // follows.
    answers.clear();
    auto escaped = open(xtreamSummary(false));
    escaped->dismiss();
    EXPECT_EQ(answers, QList<PairingDecision>{PairingDecision::reject});
}

TEST_F(DialogFixture, ButtonsByKindAndTheDuplicateBox)
{
    // A duplicate changes the button from "Add" to "Update" and brings the box that explains why,
    // but the title and the decision sent, `add`, stay the same.
    auto known = open(xtreamSummary(true));
    EXPECT_EQ(known->confirmLabel(), QStringLiteral("Update"));
    EXPECT_EQ(known->duplicateText(), QStringLiteral("Already on this TV. Adding it again updates the login."));
    EXPECT_EQ(known->title(), QStringLiteral("Add this playlist?"));
    EXPECT_EQ(known->name(), QStringLiteral("Salon"));
    EXPECT_EQ(plain(known->fromPhone()), QStringLiteral("From phone 192.168.1.20"));
    known->add();
    EXPECT_EQ(answers, QList<PairingDecision>{PairingDecision::add});

    auto fresh = open(xtreamSummary(false));
    EXPECT_EQ(fresh->confirmLabel(), QStringLiteral("Add"));
    EXPECT_TRUE(fresh->duplicateText().isEmpty());

    for (const LanRequestKind kind : {LanRequestKind::backupImport, LanRequestKind::backupExport}) {
        SCOPED_TRACE(enumText(kind).toStdString());
        // Also drops the `add` left by the known playlist above, so that the list is empty when
        // the ignored press is checked.
        answers.clear();
        LanRequestSummary backup;
        backup.kind = kind;
        auto dialog = open(backup);
        EXPECT_TRUE(dialog->confirmLabel().isEmpty()) << "only Reject";
        EXPECT_FALSE(dialog->backupNote().isEmpty());
        // The model itself ignores the press, beyond leaving the button without a label. The
        // rejection that follows shows that the ignored press has not used up the dialog's one
        // answer.
        dialog->add();
        EXPECT_TRUE(answers.isEmpty()) << "a backup is never approved here";
        dialog->reject();
        EXPECT_EQ(answers, QList<PairingDecision>{PairingDecision::reject});
    }
}

TEST(QrCodeItem, PaintedModulesEqualTheEncodersMatrixForThePairingAddress)
{
    // The address is 50 bytes long. At level L, version 2 holds 32 bytes and version 3 holds 53,
    // so version 3 with 29 modules a side is the smallest that fits.
    const QString url = QStringLiteral("http://192.168.1.20:8686/?t=AbCdEfGhIjKlMnOpQrStUv");
    const QByteArray bytes = url.toUtf8();
    // The version argument 0 lets the library choose the smallest one that fits. The returned code
    // belongs to the caller and has to be released with `QRcode_free` once its modules have been
    // compared.
    QRcode *code = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                                     QR_ECLEVEL_L);
    ASSERT_NE(code, nullptr);
    const QrMatrix matrix = qrMatrixFor(url);
    ASSERT_EQ(matrix.size, code->width);
    EXPECT_EQ(code->version, 3) << "the smallest version at level L";

    // 248 is the wide page's code size and not a multiple of 29: a module is about 8.55 pixels
    // wide, so this also tests painting at uneven module edges.
    const int side = 248;
    const QImage image = paintQrMatrix(matrix, side, Qt::black, Qt::white);
    // Counted and checked once at the end, so a wrong picture gives one number instead of up to
    // 841 separate failures.
    int mismatches = 0;
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Only the lowest bit of each byte tells dark from light; the other bits describe the
            // module's role in the code and must be masked off.
            const bool dark = code->data[y * code->width + x] & 1;
            // The centre pixel of the module.
            const int px = (2 * x + 1) * side / (2 * code->width);
            // Multiplying before dividing keeps the integer result inside the module. With 29
            // modules, the first centre is 248 / 58 = 4 and the last is 57 * 248 / 58 = 243.
            const int py = (2 * y + 1) * side / (2 * code->width);
            if ((qGray(image.pixel(px, py)) < 128) != dark)
                ++mismatches;
        }
    }
    QRcode_free(code);
    EXPECT_EQ(mismatches, 0);
    // No margin of its own: the finder pattern starts at the very corner.
    EXPECT_LT(qGray(image.pixel(0, 0)), 128);
    // The top right corner belongs to another finder pattern, so a dark pixel at 247 shows that
    // the modules reach the far edge too. An empty text gives an empty matrix instead of a code.
    EXPECT_LT(qGray(image.pixel(side - 1, 0)), 128);
    EXPECT_EQ(qrMatrixFor(QString()).size, 0);
}

} // namespace pairing_rules_tests

namespace phone_page_asset_tests {

using namespace torvel;

// The four files of the phone's page are in the module's resources, and the
// page keeps to the server's content policy: no inline script or style, no
// storage of the session.
TEST(PhonePageAssets, TheFourFilesAreBundledWithoutInlineScriptOrStorage)
{
    // The names are compared as a complete list, so an extra file fails here as well as a missing
    // one.
    const LanWebAssets assets = loadLanWebAssets();
    ASSERT_EQ(assets.keys(), (QStringList{QStringLiteral("app.css"), QStringLiteral("app.js"),
                                          QStringLiteral("index.html"), QStringLiteral("logo.svg")}));
    const QByteArray html = assets.value(QStringLiteral("index.html"));
    EXPECT_TRUE(html.contains("<script src=\"app.js\""));
    // Matches only a script tag without attributes, so the tag that loads app.js by its `src`
    // passes.
    EXPECT_FALSE(html.contains("<script>")) << "an inline script would be refused";
    EXPECT_FALSE(html.contains("style=")) << "an inline style would be refused";
    const QByteArray js = assets.value(QStringLiteral("app.js"));
    // A plain text search: one of these words in a comment or a string of app.js fails the test
    // too, and "eval(" also matches a longer function name that ends in it.
    for (const char *unsafe : {"innerHTML", "localStorage", "sessionStorage", "document.cookie", "eval("})
        EXPECT_FALSE(js.contains(unsafe)) << unsafe;
}

} // namespace phone_page_asset_tests
