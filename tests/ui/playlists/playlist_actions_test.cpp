// The playlist actions: which actions a card offers, their rows, the rename
// rule, the text entry of the dialog service, and every flow on a real
// database file with a scripted dialog service: what each answer changes,
// where it navigates, which snack bar it shows, that a dismissed dialog
// changes and shows nothing, that a flow whose screen went neither navigates
// nor shows anything, and that a failed write shows its message and changes
// nothing.

#include "ui/playlists/playlist_actions.h"

#include "data/database_providers.h"
#include "data/sections_dao.h"
#include "frame/l10n/l10n.h"
#include "frame/support/credential_fixture.h"
#include "sources/playlists_dao.h"
#include "sync/sync_providers.h"
#include "ui/kit/theme.h"
#include "ui/kit/theme_rules.h"
#include "ui/routes/router_provider.h"

#include <deque>

namespace torvel {
namespace {

using test::runTask;

const AppLocalizations &englishTexts() { return appLocalizationsFor(AppLanguage::en); }

// Drops U+2066 to U+2069, the invisible Unicode isolates that a localised text may place around an
// inserted name or number. Without this, an expected text such as "Now watching Beta" could differ
// from the message although both look the same.
QString withoutIsolates(QString text)
{
    for (char16_t c : {u'\u2066', u'\u2067', u'\u2068', u'\u2069'})
        text.remove(QChar(c));
    return text;
}

std::vector<PlaylistAction> actionsOf(bool blocked, bool active)
{
    // Everything except the blocked flag keeps its default, so the resulting list can depend on
    // nothing but the two arguments.
    Playlist p;
    p.authBlocked = blocked;
    return playlistActionsFor(p, active);
}

TEST(PlaylistActionsFor, TheListFollowsTheActiveFlagAndTheBlockedLogin)
{
    using A = PlaylistAction;
    // The four combinations of both flags. makeActive is left out for the active playlist, and a
    // blocked login moves edit to the front, ahead of makeActive. The vectors are compared whole,
    // so order counts as well as content.
    const struct {
        bool blocked;
        bool active;
        std::vector<A> actions;
    } cases[] = {
        {false, true, {A::refresh, A::edit, A::rename, A::account, A::check, A::remove}},
        {false, false, {A::makeActive, A::refresh, A::edit, A::rename, A::account, A::check, A::remove}},
        {true, true, {A::edit, A::refresh, A::rename, A::account, A::check, A::remove}},
        {true, false, {A::edit, A::makeActive, A::refresh, A::rename, A::account, A::check, A::remove}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(actionsOf(c.blocked, c.active), c.actions) << c.blocked << c.active;
}

TEST(PlaylistActionsFor, RowsCarryTheirLabelIconToneAndKey)
{
    const AppLocalizations &en = englishTexts();
    // Edit appears twice because a blocked login changes its icon, label and tone while the key
    // stays the same, so a lookup by key finds the row in both states. The boolean inside the row
    // is true for remove alone.
    const struct {
        PlaylistAction action;
        bool blocked;
        SheetRow row;
    } cases[] = {
        {PlaylistAction::makeActive,
         false,
         {"checkCircle", "Make active", false, Theme::Success, "playlist-action-makeActive"}},
        {PlaylistAction::refresh, false, {"refresh", "Refresh catalog", false, Theme::Info, "playlist-action-refresh"}},
        {PlaylistAction::edit, false, {"edit", "Edit", false, Theme::Accent, "playlist-action-edit"}},
        {PlaylistAction::edit, true, {"key", "Change login", false, Theme::Danger, "playlist-action-edit"}},
        {PlaylistAction::rename, false, {"rename", "Rename", false, Theme::Brand, "playlist-action-rename"}},
        {PlaylistAction::account, false, {"badge", "Account", false, Theme::Brand, "playlist-action-account"}},
        {PlaylistAction::check, false, {"network", "Connection check", false, Theme::Info, "playlist-action-check"}},
        {PlaylistAction::remove, true, {"delete", "Remove", true, Theme::Danger, "playlist-action-remove"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(playlistActionRow(c.action, c.blocked, en), c.row) << c.row.key.toStdString();
    // The colours those tones draw: Edit violet, Rename and Account coral.
    const auto colourOf = [&](PlaylistAction action) {
        // Resolves the tone through the theme, so a changed tone table fails here even when the
        // row still names the same tone.
        return toneColor(Tone(playlistActionRow(action, false, en).tone), lightScheme());
    };
    EXPECT_EQ(colourOf(PlaylistAction::edit), QColor(0x8B, 0x5C, 0xFF));
    EXPECT_EQ(colourOf(PlaylistAction::rename), QColor(0xFF, 0x5A, 0x5F));
    EXPECT_EQ(colourOf(PlaylistAction::account), QColor(0xFF, 0x5A, 0x5F));
    EXPECT_EQ(colourOf(PlaylistAction::refresh), QColor(0x3D, 0x6B, 0xFF));
    EXPECT_EQ(colourOf(PlaylistAction::makeActive), QColor(0x19, 0xC7, 0x9A));
}

TEST(RenameRule, TheDialogKeepsToTheNameRuleOfTheWrite)
{
    const AppLocalizations &en = englishTexts();
    // One character outside the Basic Multilingual Plane, which QString stores as two UTF-16
    // units. Sixty of them have a size() of 120 and are still accepted, while 61 are refused, so
    // the limit must not be measured with size().
    const QString astral = QString::fromUcs4(U"\U0001D4D0");
    // A refused text has no value and an error; an accepted one has the cleaned value and an empty
    // error. Direction marks and control characters are dropped even inside a word and the ends
    // are trimmed, so a text made of nothing else counts as empty.
    const struct {
        QString text;
        std::optional<QString> value;
        QString error;
    } cases[] = {
        {QString(61, u'a'), std::nullopt, "Use 60 characters or fewer"},
        {astral.repeated(60), astral.repeated(60), ""},
        {astral.repeated(61), std::nullopt, "Use 60 characters or fewer"},
        {"   ", std::nullopt, "Enter a name"},
        {QStringLiteral("\u200E\u202B \u0007\t"), std::nullopt, "Enter a name"},
        {QStringLiteral("  Sp\u200Eor\u0001ts \u2067"), QStringLiteral("Sports"), ""},
        {"Same", QStringLiteral("Same"), ""},
    };
    for (const auto &c : cases) {
        const TextEntryVerdict v = renameVerdict(c.text, en);
        EXPECT_EQ(v.value, c.value) << c.text.toStdString();
        EXPECT_EQ(withoutIsolates(v.error), c.error) << c.text.toStdString();
    }
}

TEST(TextEntryDialog, ARefusedSubmissionStaysOpenWithItsMessageUntilTheNextEdit)
{
    DialogService dialogs;
    // The service lives on the stack, so the shared pointer gets a deleter that does nothing. The
    // container is declared after the service and is therefore destroyed before it.
    auto dialogsRef = std::shared_ptr<DialogService>(&dialogs, [](DialogService *) {});
    ProviderContainer container({dialogServiceProvider().overrideWithValue(dialogsRef)});
    // The outer optional tells whether the flow has ended, the inner one holds its answer. A
    // cancelled dialog thus gives an engaged outer value with an empty inner one, which a single
    // optional could not tell from a dialog that is still open.
    std::optional<std::optional<QString>> closed;
    // The lambda captures nothing and takes references to locals of the test, because a coroutine
    // outlives the call that starts it. Both referenced objects must stay alive until the dialog
    // has closed.
    auto flow = [](ProviderContainer &c, std::optional<std::optional<QString>> &out) -> QCoro::Task<void> {
        auto shown = showRenameDialog(c, englishTexts(), QStringLiteral("Old"));
        out = co_await shown;
    };
    // The flow runs up to its wait on the dialog before this call returns, which is why the dialog
    // can be checked on the next line without waiting.
    flow(container, closed);
    ASSERT_TRUE(dialogs.isOpen());
    EXPECT_EQ(dialogs.kind(), DialogService::Kind::TextEntry);
    EXPECT_EQ(dialogs.entry().text, QStringLiteral("Old"));
    EXPECT_EQ(dialogs.entry().key, QStringLiteral("manage-dialog-rename-field"));

    // A space, a right-to-left mark and a space: nothing is left after cleaning, so the dialog
    // must refuse it.
    dialogs.submitText(QStringLiteral(" \u200F "));
    EXPECT_TRUE(dialogs.isOpen());
    EXPECT_EQ(dialogs.entryError(), QStringLiteral("Enter a name"));
    // Stands for the user's next edit: the message goes, the dialog remains open and can be
    // submitted again.
    dialogs.clearEntryError();
    EXPECT_EQ(dialogs.entryError(), QString());
    dialogs.submitText(QStringLiteral("  New name "));
    // Waits for the flow itself, since closing the dialog and resuming the coroutine need not
    // happen in the same call.
    ASSERT_TRUE(test::waitUntil([&] { return closed.has_value(); }));
    EXPECT_EQ(*closed, QStringLiteral("New name"));
    EXPECT_FALSE(dialogs.isOpen());

    // Cancel answers none.
    closed.reset();
    flow(container, closed);
    dialogs.answer(false);
    ASSERT_TRUE(test::waitUntil([&] { return closed.has_value(); }));
    EXPECT_EQ(*closed, std::nullopt);
}

// Answers the requests in turn (none: dismissed) and keeps them; `onRequest`
// runs before each answer.
class ScriptedPlaylistDialogs : public DialogService {
public:
    std::deque<DialogAnswer> answers;
    std::vector<DialogRequest> requests;
    std::function<void(const DialogRequest &)> onRequest;
    QCoro::Task<DialogAnswer> request(DialogRequest request) override
    {
        // Recorded before the hook runs and before an answer is taken, so the hook acts while the
        // dialog counts as open, and a request is kept even when it is dismissed.
        requests.push_back(request);
        if (onRequest)
            onRequest(request);
        // Remains the default answer when the script has run out, so a flow that asks more often
        // than expected ends as dismissed and does not hang.
        DialogAnswer a;
        if (!answers.empty()) {
            a = answers.front();
            answers.pop_front();
        }
        co_return a;
    }
};

// Runs the real flow, database access and sync trigger, and replaces what lies at the edges:
// dialogs are scripted, sync requests and focus moves are recorded. Each test starts with two
// playlists, a active and b not, neither marked as synced.
struct PlaylistFlowTest : test::CredentialFixture {
    std::shared_ptr<ScriptedPlaylistDialogs> dialogs = std::make_shared<ScriptedPlaylistDialogs>();
    std::shared_ptr<SnackbarService> snack = std::make_shared<SnackbarService>();
    // The starting location is what the tests compare with to show that a flow did not navigate.
    std::shared_ptr<AppRouter> router = std::make_shared<AppRouter>(std::function<bool()>{}, "/playlists");
    std::vector<qint64> syncs;
    QStringList removalCalls;
    // Makes the cancel hook throw, which is how a test lets a removal fail.
    bool failRemoval = false;
    std::shared_ptr<SyncTrigger> trigger;
    std::unique_ptr<ProviderContainer> container;
    ScreenScope scope;
    std::vector<qint64> focused;
    std::vector<qint64> refocusedAfterRemoval;
    qint64 a = 0;
    qint64 b = 0;

    void SetUp() override
    {
        // The hooks have to be filled before they are moved into the trigger. The call is noted
        // before the exception, so removalCalls also shows attempts that failed.
        SyncTrigger::RemovalHooks hooks;
        hooks.cancelJobs = [this](qint64 id) {
            removalCalls << QStringLiteral("cancel %1").arg(id);
            if (failRemoval)
                throw std::runtime_error("refused");
        };
        // The sync callback just notes the id, so a requested refresh can be checked without any
        // catalog being loaded.
        trigger = std::make_shared<SyncTrigger>(
            db(), store(), []() -> QCoro::Task<QString> { co_return QString(); },
            [this](qint64 id) { syncs.push_back(id); }, std::move(hooks));
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            catalogDatabaseProvider().overrideWithValue(std::shared_ptr<CatalogDatabase>(&db(), [](auto *) {})),
            dialogServiceProvider().overrideWithValue(dialogs),
            snackbarServiceProvider().overrideWithValue(snack),
            appRouterProvider().overrideWithValue(router),
            syncTriggerProvider().overrideWithValue(trigger),
        });
        // Inserted after the container is ready; the tests rely on Alpha being the active playlist
        // and Beta the inactive one.
        a = add(QStringLiteral("Alpha"), true);
        b = add(QStringLiteral("Beta"), false);
    }
    qint64 add(const QString &name, bool active)
    {
        // Static, so the uid keeps counting across the tests of one process and no two playlists
        // get the same one.
        static int n = 0;
        Playlist p;
        p.uid = QStringLiteral("uid-flow-%1").arg(++n);
        p.name = name;
        p.kind = PlaylistKind::m3uUrl;
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/list.m3u");
        p.isActive = active;
        PlaylistsDao dao(db());
        return runTask(dao.insertPlaylist(p));
    }
    // An unknown id yields a default Playlist, not a failure. A test that wants to prove a removal
    // must therefore ask the DAO directly, as the removal test does.
    Playlist get(qint64 id) { return runTask(PlaylistsDao(db()).getPlaylist(id)).value_or(Playlist{}); }
    void markSynced(qint64 id)
    {
        // Gives the sections of the playlist a first generation, which makes it count as synced
        // when it is made active. This updates existing rows and inserts none, so the playlist
        // must have been added before.
        runTask(db().execute(
            QStringLiteral("UPDATE playlist_sections SET cur_gen = 1, max_gen = 1 WHERE playlist_id = ?"), {id}));
    }
    // Index of the action in the sheet of that playlist.
    int rowOf(qint64 id, PlaylistAction action)
    {
        // Reads the stored flags at the time of the call, because they shift the rows: remove is
        // index 6 for the inactive b but 5 for the active a. An action that is not offered gives
        // the size of the list, so ask again after a switch.
        const Playlist p = get(id);
        const std::vector<PlaylistAction> list = playlistActionsFor(p, p.isActive);
        return int(std::find(list.begin(), list.end(), action) - list.begin());
    }
    // Replaces whatever an earlier script left over. The first answer goes to the sheet as a row
    // index, the next to the dialog that follows it.
    void script(std::vector<DialogAnswer> answers) { dialogs->answers.assign(answers.begin(), answers.end()); }
    // The flow of one card activation on a screen that lives as long as `shown`.
    void run(qint64 id, const ScreenScope &shown)
    {
        // The flow gets a snapshot taken now, as a card would hold it; later changes in the
        // database do not reach this copy.
        const Playlist p = get(id);
        PlaylistFlowScreen screen{.token = shown.token(),
                                  .l10n = &englishTexts(),
                                  .focusCard = [this](qint64 card) { focused.push_back(card); },
                                  .focusAfterRemoval = [this](qint64 gone) { refocusedAfterRemoval.push_back(gone); }};
        runTask(runPlaylistAction(*container, p, p.isActive, std::move(screen)));
    }
    void run(qint64 id) { run(id, scope); }
    // Empty when no snack bar is visible, so comparing with an empty QString checks that nothing
    // is shown.
    QString snackText() const { return snack->isVisible() ? withoutIsolates(snack->message()) : QString(); }
    void refuseWrites()
    {
        // Aborts updates of the playlists table from here on. Deletes and writes to
        // playlist_sections still pass, so a failing removal needs failRemoval instead.
        runTask(db().execute(QStringLiteral(
            "CREATE TRIGGER refuse_playlists BEFORE UPDATE ON playlists BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    }
};

TEST_F(PlaylistFlowTest, TheSheetShowsTheNameThePromptAndTheRowsWithTheFirstFocused)
{
    // A single dismissed answer: the flow must stop after the sheet without a second request.
    script({std::nullopt});
    run(b);
    ASSERT_EQ(dialogs->requests.size(), 1u);
    const DialogRequest &sheet = dialogs->requests.front();
    EXPECT_EQ(sheet.kind, DialogKind::sheet);
    EXPECT_EQ(sheet.title, QStringLiteral("Beta"));
    EXPECT_EQ(sheet.message, QStringLiteral("What would you like to do with this playlist?"));
    EXPECT_EQ(sheet.initialIndex, 0);
    // Seven rows because b is inactive and offers makeActive; the active a would have six.
    ASSERT_EQ(sheet.sheetRows.size(), 7u);
    EXPECT_EQ(sheet.sheetRows.front().key, QStringLiteral("playlist-action-makeActive"));
    // Dismissed: nothing changes, nothing shows, the card has the focus back.
    EXPECT_TRUE(get(a).isActive);
    EXPECT_EQ(snackText(), QString());
    EXPECT_EQ(focused, std::vector<qint64>{b});
}

TEST_F(PlaylistFlowTest, EachConfirmationHasItsTitleBadgeAndButtonsWithCancelFirst)
{
    const struct {
        PlaylistAction action;
        QString title;
        QString confirm;
        QString badge;
        bool danger;
    } cases[] = {
        {PlaylistAction::makeActive, "Switch to Beta?", "Switch", "swap", false},
        {PlaylistAction::refresh, "Refresh Beta now?", "Refresh catalog", "refresh", false},
        {PlaylistAction::remove, "Remove Beta?", "Remove", "delete", true},
    };
    for (const auto &c : cases) {
        // Requests add up across runs, so they are cleared to make the count of two mean the sheet
        // and its confirmation in this pass.
        dialogs->requests.clear();
        script({QVariant(rowOf(b, c.action)), std::nullopt}); // the confirmation dismissed
        run(b);
        ASSERT_EQ(dialogs->requests.size(), 2u);
        const DialogRequest &confirm = dialogs->requests.back();
        EXPECT_EQ(withoutIsolates(confirm.title), c.title);
        EXPECT_EQ(confirm.confirmLabel, c.confirm);
        EXPECT_EQ(confirm.look.badgeIcon, c.badge);
        EXPECT_EQ(confirm.look.badgeTone, c.danger ? Theme::Danger : Theme::Accent) << "violet unless destructive";
        EXPECT_EQ(confirm.look.danger, c.danger);
        EXPECT_EQ(confirm.look.cancelKey, QStringLiteral("manage-dialog-cancel"));
        EXPECT_EQ(confirm.look.confirmKey, QStringLiteral("manage-dialog-confirm"));
    }
    // None confirmed: nothing changed and nothing was shown.
    EXPECT_TRUE(get(a).isActive);
    EXPECT_TRUE(syncs.empty());
    // Both playlists are still there although one pass got as far as the removal's confirmation.
    EXPECT_EQ(runTask(PlaylistsDao(db()).listPlaylists()).size(), 2);
    EXPECT_EQ(snackText(), QString());
    EXPECT_EQ(router->location(), QStringLiteral("/playlists"));
}

TEST_F(PlaylistFlowTest, MakingActiveShowsNowWatchingOrOpensTheFirstSyncPage)
{
    // Needed for the message: a switch to a playlist without a synced generation opens the first
    // sync page instead, as the second half shows with a.
    markSynced(b);
    script({QVariant(rowOf(b, PlaylistAction::makeActive)), QVariant(true)});
    run(b);
    EXPECT_TRUE(get(b).isActive);
    EXPECT_FALSE(get(a).isActive);
    EXPECT_EQ(snackText(), QStringLiteral("Now watching Beta"));
    EXPECT_EQ(router->location(), QStringLiteral("/playlists"));

    // Clears the message of the first switch, which would otherwise still be visible when the
    // second one is checked for showing none.
    snack->dismiss();
    script({QVariant(rowOf(a, PlaylistAction::makeActive)), QVariant(true)}); // never synced
    run(a);
    EXPECT_TRUE(get(a).isActive);
    EXPECT_EQ(snackText(), QString());
    EXPECT_EQ(router->location(), firstSyncLocation(a));
}

TEST_F(PlaylistFlowTest, RefreshAsksForASyncAndNavigationActionsPushTheirPages)
{
    script({QVariant(rowOf(b, PlaylistAction::refresh)), QVariant(true)});
    run(b);
    EXPECT_EQ(syncs, std::vector<qint64>{b});
    EXPECT_EQ(snackText(), QStringLiteral("Refreshing Beta…"));

    const struct {
        PlaylistAction action;
        QString location;
    } pushes[] = {
        {PlaylistAction::edit, playlistEditLocation(b)},
        {PlaylistAction::account, accountLocation(b)},
        {PlaylistAction::check, accountCheckRoute(b)},
    };
    // These actions open their page straight from the sheet, so one answer is enough. The pop
    // returns to the list before the next pass.
    for (const auto &p : pushes) {
        script({QVariant(rowOf(b, p.action))});
        run(b);
        EXPECT_EQ(router->location(), p.location);
        router->pop();
    }
    // "Change login" of a blocked playlist opens the same edit page.
    runTask(PlaylistsDao(db()).markAuthBlocked(b));
    script({QVariant(rowOf(b, PlaylistAction::edit))});
    // The blocked login has moved edit from index 2 to 0, so the index from the passes above would
    // now choose another row.
    EXPECT_EQ(rowOf(b, PlaylistAction::edit), 0);
    run(b);
    EXPECT_EQ(router->location(), playlistEditLocation(b));
}

TEST_F(PlaylistFlowTest, RenameWritesOnlyTheNameSoAnAccountWrittenMeanwhileSurvives)
{
    AccountInfo account;
    account.username = QStringLiteral("viewer");
    account.status = QStringLiteral("Active");
    // Writes the account while the rename dialog is open, after the flow received its copy of the
    // playlist. Saving that whole copy would erase the account again. The kind is checked so that
    // the write does not already happen at the sheet.
    dialogs->onRequest = [&](const DialogRequest &request) {
        if (request.kind == DialogKind::textEntry)
            runTask(PlaylistsDao(db()).updateAccount(b, account, std::nullopt));
    };
    script({QVariant(rowOf(b, PlaylistAction::rename)), QVariant(QStringLiteral("Beta HD"))});
    run(b);
    const Playlist renamed = get(b);
    EXPECT_EQ(renamed.name, QStringLiteral("Beta HD"));
    ASSERT_TRUE(renamed.account.has_value());
    EXPECT_EQ(renamed.account->username, QStringLiteral("viewer"));
    EXPECT_EQ(snackText(), QString());
    EXPECT_EQ(focused.back(), b);

    // The dialog closed with the unchanged name: it is saved again.
    script({QVariant(rowOf(b, PlaylistAction::rename)), QVariant(QStringLiteral("Beta HD"))});
    run(b);
    EXPECT_EQ(get(b).name, QStringLiteral("Beta HD"));
}

TEST_F(PlaylistFlowTest, RenameRefusesWhatTheRuleRefusesAndChangesNothing)
{
    const struct {
        QString text;
        QString stored;
    } cases[] = {
        {"  \u200E ", "Beta"},
        {QString(61, u'x'), "Beta"},
    };
    for (const auto &c : cases) {
        // Calls the DAO without a dialog: the write applies the name rule itself, so a caller that
        // skips the dialog cannot store a refused name.
        EXPECT_FALSE(runTask(PlaylistsDao(db()).renamePlaylist(b, c.text)).isAccepted());
        EXPECT_EQ(get(b).name, c.stored);
    }
    // The control character disappears and the ends are trimmed, but the space between the words
    // stays.
    EXPECT_EQ(runTask(PlaylistsDao(db()).renamePlaylist(b, QStringLiteral("  Beta\u0002 two "))).value(),
              QStringLiteral("Beta two"));
}

TEST_F(PlaylistFlowTest, RemovalStopsTheJobsFirstThenShowsItsMessageOrLandsOnWelcome)
{
    script({QVariant(rowOf(a, PlaylistAction::remove)), QVariant(true)});
    run(a);
    // One cancel call, for the removed playlist. That it comes before the delete shows in the
    // failure test, where a throwing hook leaves both playlists in place.
    EXPECT_EQ(removalCalls, QStringList{QStringLiteral("cancel %1").arg(a)});
    EXPECT_FALSE(runTask(PlaylistsDao(db()).getPlaylist(a)).has_value());
    EXPECT_TRUE(get(b).isActive) << "the active one was removed: the other took its place";
    EXPECT_EQ(snackText(), QStringLiteral("Alpha was removed"));
    EXPECT_EQ(refocusedAfterRemoval, std::vector<qint64>{a});

    snack->dismiss();
    script({QVariant(rowOf(b, PlaylistAction::remove)), QVariant(true)});
    // By now b is the active and last playlist, so its removal leaves an empty list and leads to
    // the welcome page.
    run(b);
    EXPECT_TRUE(runTask(PlaylistsDao(db()).listPlaylists()).isEmpty());
    EXPECT_EQ(router->location(), QStringLiteral("/welcome"));
    EXPECT_EQ(snackText(), QString()) << "the last removal shows no message";
}

TEST_F(PlaylistFlowTest, AFlowWhoseScreenWentNeitherNavigatesNorShowsAnything)
{
    markSynced(b);
    // Keep remove as the last case: a pass that deletes b would leave later ones without their
    // playlist.
    const struct {
        PlaylistAction action;
        std::vector<DialogAnswer> answers;
    } cases[] = {
        {PlaylistAction::makeActive, {QVariant(true)}},
        {PlaylistAction::refresh, {QVariant(true)}},
        {PlaylistAction::rename, {QVariant(QStringLiteral("Gone"))}},
        {PlaylistAction::edit, {}},
        {PlaylistAction::remove, {QVariant(true)}},
    };
    for (const auto &c : cases) {
        ScreenScope shown;
        // Disposes the screen at the first request, the sheet, so its answer already arrives for a
        // screen that is gone. The hook refers to this pass's scope and must be set anew in each
        // pass.
        dialogs->onRequest = [&](const DialogRequest &) { shown.dispose(); };
        std::vector<DialogAnswer> answers{QVariant(rowOf(b, c.action))};
        answers.insert(answers.end(), c.answers.begin(), c.answers.end());
        script(answers);
        focused.clear();
        run(b, shown);
        EXPECT_EQ(snackText(), QString()) << enumText(c.action).toStdString();
        EXPECT_EQ(router->location(), QStringLiteral("/playlists")) << enumText(c.action).toStdString();
        EXPECT_TRUE(focused.empty());
    }
    EXPECT_TRUE(refocusedAfterRemoval.empty());
}

TEST_F(PlaylistFlowTest, AFailedWriteShowsItsMessageAndChangesNothing)
{
    markSynced(b);
    // Comes after the preparation and before the flows, so both cases below meet the refusal in
    // their own write.
    refuseWrites();
    const struct {
        PlaylistAction action;
        DialogAnswer answer;
    } cases[] = {
        {PlaylistAction::makeActive, QVariant(true)},
        {PlaylistAction::rename, QVariant(QStringLiteral("Other"))},
    };
    for (const auto &c : cases) {
        // Without this the second case could pass on the message left by the first, since both
        // expect the same text.
        snack->dismiss();
        script({QVariant(rowOf(b, c.action)), c.answer});
        run(b);
        EXPECT_EQ(snackText(), QStringLiteral("Could not change this playlist. Try again."))
            << enumText(c.action).toStdString();
    }
    EXPECT_TRUE(get(a).isActive);
    EXPECT_EQ(get(b).name, QStringLiteral("Beta"));

    snack->dismiss();
    // Removal is stopped by the hook, not by the trigger above, which does not cover deletes. The
    // exception must end in the same message, with nothing deleted.
    failRemoval = true;
    script({QVariant(rowOf(b, PlaylistAction::remove)), QVariant(true)});
    run(b);
    EXPECT_EQ(snackText(), QStringLiteral("Could not change this playlist. Try again."));
    EXPECT_EQ(runTask(PlaylistsDao(db()).listPlaylists()).size(), 2);
}

} // namespace
} // namespace torvel
