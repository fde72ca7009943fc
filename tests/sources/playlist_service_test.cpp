// Saving and removing playlists over a real database file, a credential store
// on a fake secure storage that can fail, and a temporary support folder.

#include "sources/m3u_store.h"
#include "sources/playlist_service.h"
#include "sources/playlists_dao.h"

#include "frame/log.h"
#include "frame/state_error.h"
#include "frame/support/credential_fixture.h"
#include "frame/support/qt_printers.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <vector>

namespace torvel {
namespace {

using test::runTask;
using ProbeKind = PlaylistProbeResult::Kind;

// Fixed uids for tests that must know the credential key or the file name beforehand. The two
// differ in their last two digits.
const QString kUid1 = QStringLiteral("6f1c2f5e-1d0b-4c55-9f0e-3a7d9b2c4e11");
const QString kUid2 = QStringLiteral("6f1c2f5e-1d0b-4c55-9f0e-3a7d9b2c4e22");

QCoro::AsyncGenerator<QByteArray> oneChunk(QByteArray bytes) { co_yield bytes; }

// A complete login that can be saved as it is. Tests change single fields, so a difference in the
// result comes from that field.
PlaylistDraft xtreamDraft(const QString &password = QStringLiteral("s3cret"))
{
    PlaylistDraft d;
    d.kind = PlaylistKind::xtream;
    d.server = XtreamServer{QStringLiteral("http://10.0.0.5:8080"), std::nullopt, QStringLiteral("10.0.0.5"), 8080};
    d.username = QStringLiteral("alice");
    d.password = password;
    return d;
}

PlaylistDraft m3uUrlDraft(const QString &link = QStringLiteral("http://lists.example/tv.m3u"))
{
    PlaylistDraft d;
    d.kind = PlaylistKind::m3uUrl;
    d.m3uUrl = link;
    return d;
}

PlaylistDraft m3uFileDraft(const QString &path)
{
    PlaylistDraft d;
    d.kind = PlaylistKind::m3uFile;
    d.m3uFilePath = path;
    return d;
}

// A check that succeeded. Without a base address it leaves the draft's own address in force.
PlaylistProbeResult okProbe(std::optional<QString> baseUrl = std::nullopt, QStringList headerEpgUrls = {})
{
    PlaylistProbeResult r = PlaylistProbeResult::of(ProbeKind::ok);
    r.baseUrl = std::move(baseUrl);
    r.headerEpgUrls = std::move(headerEpgUrls);
    return r;
}

// Reports the same base address as the Xtream draft, so the account data is the only news it
// brings.
PlaylistProbeResult accountProbe(const QString &status, std::int64_t offsetMin)
{
    PlaylistProbeResult r = okProbe(QStringLiteral("http://10.0.0.5:8080"));
    AccountInfo account;
    account.status = status;
    account.serverOffsetMin = offsetMin;
    r.account = std::make_shared<const AccountInfo>(account);
    return r;
}

class PlaylistServiceTest : public test::CredentialFixture {
protected:
    test::TempDir support;
    // Ids in the order the service asked for a sync. It is declared before the service, whose
    // callback writes to it.
    std::vector<qint64> syncs;
    int uids = 0;
    // The uid source is a counter padded to twelve digits, so the first add without a uid of its
    // own gets one ending in 000000000001 and tests can predict it.
    PlaylistService service{
        db(), store(), [this](qint64 id) { syncs.push_back(id); },
        [this] { return QStringLiteral("00000000-0000-4000-8000-%1").arg(++uids, 12, 10, QChar(u'0')); }};
    PlaylistsDao playlists{db()};

    // Without an id this adds a playlist; with one it edits that playlist. A uid matters only
    // where a test needs to know it.
    SavePlaylistResult save(const PlaylistDraft &draft, std::optional<PlaylistProbeResult> probe = std::nullopt,
                            std::optional<qint64> id = std::nullopt, std::optional<QString> uid = std::nullopt)
    {
        return runTask(service.savePlaylist(draft, std::move(probe), id, std::move(uid)));
    }
    qint64 add(const PlaylistDraft &draft, std::optional<PlaylistProbeResult> probe = std::nullopt,
               std::optional<QString> uid = std::nullopt)
    {
        const SavePlaylistResult r = save(draft, std::move(probe), std::nullopt, std::move(uid));
        EXPECT_EQ(r.outcome, SavePlaylistResult::Case::saved);
        EXPECT_TRUE(r.created);
        return r.id;
    }
    // A missing row is reported and an empty playlist returned, so the test goes on instead of
    // reading an empty optional.
    Playlist get(qint64 id)
    {
        const std::optional<Playlist> p = runTask(playlists.getPlaylist(id));
        EXPECT_TRUE(p.has_value()) << id;
        return p.value_or(Playlist{});
    }
    qsizetype count() { return runTask(playlists.listPlaylists()).size(); }
    std::optional<QString> secret(const QString &key) { return runTask(store().read(key)); }
    // The result tells whether playlists remain, not whether the removal worked: taking away the
    // last one gives false.
    bool remove(qint64 id)
    {
        return runTask(removePlaylist(
            db(), store(), [dir = support.path()]() -> QCoro::Task<QString> { co_return dir; }, id));
    }
    // Stores through the real upload code, so the file lies where the removal will look for it.
    QString storeFile(const QString &name, const QByteArray &bytes)
    {
        M3uUpload upload;
        upload.open = [bytes] { return oneChunk(bytes); };
        return runTask(storeM3uUpload(upload, support.path(), name));
    }
    // The assertion ends only this helper; the calling test goes on after it.
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(PlaylistServiceTest, TheFirstPlaylistBecomesActiveAndEveryAddAsksForASync)
{
    // No playlist exists yet, so this one takes the active flag; the second add must leave it
    // there.
    const qint64 first = add(xtreamDraft());
    const qint64 second = add(m3uUrlDraft());
    EXPECT_TRUE(get(first).isActive);
    EXPECT_FALSE(get(second).isActive);
    EXPECT_EQ(syncs, (std::vector<qint64>{first, second}));
}

TEST_F(PlaylistServiceTest, PasswordsLiveInTheCredentialStoreUnderTheUid)
{
    const qint64 xtream = add(xtreamDraft());
    const Playlist stored = get(xtream);
    EXPECT_EQ(stored.uid, QStringLiteral("00000000-0000-4000-8000-000000000001"));
    EXPECT_EQ(stored.passwordRef, QStringLiteral("pw:") + stored.uid);
    // Compares the whole storage, so a second entry or one under another key would fail too.
    EXPECT_EQ(secure->entries,
              (std::map<QString, QString>{{QStringLiteral("pw:") + stored.uid, QStringLiteral("s3cret")}}));
    EXPECT_EQ(stored.username, QStringLiteral("alice"));
    EXPECT_EQ(stored.baseUrl, QStringLiteral("http://10.0.0.5:8080"));

    // Counting calls catches more than comparing entries: a write followed by a delete would leave
    // the entries the same.
    const int callsBefore = secure->calls;
    // A uid given by the caller is used as it is, and the counter is not asked.
    const qint64 m3u = add(m3uUrlDraft(), okProbe(std::nullopt, {QStringLiteral("http://g.example/e.xml")}), kUid1);
    const Playlist list = get(m3u);
    EXPECT_EQ(list.uid, kUid1);
    EXPECT_EQ(list.passwordRef, std::nullopt);
    EXPECT_EQ(list.headerEpgUrls, QStringList{QStringLiteral("http://g.example/e.xml")});
    EXPECT_EQ(secure->calls, callsBefore) << "an M3U playlist writes nothing to the credential store";
    EXPECT_TRUE(fallbackRows().empty());
}

TEST_F(PlaylistServiceTest, ADuplicateWritesNothingAndAsksForNoSync)
{
    const qint64 id = add(xtreamDraft());
    syncs.clear();
    // A snapshot, to show that the other password typed below does not replace the stored one.
    const auto entries = secure->entries;

    // Name and password differ, yet server and user name are the same, and those two decide what a
    // duplicate is.
    PlaylistDraft again = xtreamDraft(QStringLiteral("other"));
    again.name = QStringLiteral("Again");
    const SavePlaylistResult r = save(again);
    EXPECT_EQ(r.outcome, SavePlaylistResult::Case::duplicate);
    ASSERT_TRUE(r.existing);
    EXPECT_EQ(r.existing->id, id);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(secure->entries, entries);
    EXPECT_TRUE(syncs.empty());

    // Its own source is no duplicate of the playlist being edited.
    EXPECT_EQ(save(again, std::nullopt, id), SavePlaylistResult::saved(id, false));
    EXPECT_EQ(get(id).name, QStringLiteral("Again"));
}

TEST_F(PlaylistServiceTest, AnEditAsksForASyncOnlyWhenTheSourceChanges)
{
    // Each case is one edit of a freshly added login. The sync flag is true where the change
    // affects what is fetched or how it is read. A probe counts only if its base address differs
    // from the stored one: https in place of http does, the same address does not.
    struct Case {
        const char *name;
        std::function<void(PlaylistDraft &)> edit;
        std::optional<PlaylistProbeResult> probe;
        bool sync;
    } cases[] = {
        {"name, guide links, format, catch-up, refresh",
         [](PlaylistDraft &d) {
             // Six fields change at once and still no sync may follow, so none of them may count
             // as a change of source.
             d.name = QStringLiteral("Renamed");
             d.epgUrls = {QStringLiteral("http://g.example/x.xml")};
             d.liveFormat = LiveFormat::m3u8;
             d.catchupStyle = CatchupStyle::php;
             d.catchupCorrectionH = 1.5;
             d.refreshHours = 6;
         },
         std::nullopt, false},
        {"same base address from the probe", [](PlaylistDraft &) {}, okProbe(QStringLiteral("http://10.0.0.5:8080")),
         false},
        {"a new password", [](PlaylistDraft &d) { d.password = QStringLiteral("n3w"); }, std::nullopt, true},
        {"user name", [](PlaylistDraft &d) { d.username = QStringLiteral("bob"); }, std::nullopt, true},
        {"user agent", [](PlaylistDraft &d) { d.userAgent = QStringLiteral("Box/2"); }, std::nullopt, true},
        {"certificate choice", [](PlaylistDraft &d) { d.allowBadCert = true; }, std::nullopt, true},
        {"text encoding", [](PlaylistDraft &d) { d.encoding = TextEncoding::latin1; }, std::nullopt, true},
        {"the probe answered on the https form", [](PlaylistDraft &) {},
         okProbe(QStringLiteral("https://10.0.0.5:8080")), true},
    };
    for (const Case &c : cases) {
        // Rows and secrets go before each case. Otherwise the next add would be refused as a
        // duplicate of the last one.
        runTask(db().execute(QStringLiteral("DELETE FROM playlists")));
        secure->entries.clear();
        const qint64 id = add(xtreamDraft());
        // Read before the edit: the credential key must stay the same even when the password or
        // the user name changes.
        const QString key = *get(id).passwordRef;
        syncs.clear();

        PlaylistDraft draft = xtreamDraft();
        draft.password.reset(); // an edit without a typed password keeps the stored one
        // Runs after the reset, so the password case can put a new one in.
        c.edit(draft);
        EXPECT_EQ(save(draft, c.probe, id), SavePlaylistResult::saved(id, false)) << c.name;
        EXPECT_EQ(syncs, c.sync ? std::vector<qint64>{id} : std::vector<qint64>{}) << c.name;
        // The stored secret is the typed password if there is one, else the old one.
        EXPECT_EQ(secret(key), draft.password.value_or(QStringLiteral("s3cret"))) << c.name;
        EXPECT_EQ(get(id).passwordRef, key) << c.name;
    }
}

TEST_F(PlaylistServiceTest, EditingABlockedPlaylistClearsTheFlagAndAsksForASync)
{
    const qint64 id = add(xtreamDraft());
    // The edit below changes nothing about the source, so the sync it asks for can come only from
    // the flag being lifted.
    runTask(playlists.markAuthBlocked(id));
    syncs.clear();
    PlaylistDraft draft = xtreamDraft();
    draft.password.reset();
    save(draft, std::nullopt, id);
    EXPECT_FALSE(get(id).authBlocked);
    EXPECT_EQ(syncs, std::vector<qint64>{id});
}

TEST_F(PlaylistServiceTest, NamesComeFromTheSourceWhenNoneIsTyped)
{
    auto named = [](PlaylistDraft d, const QString &name) {
        d.name = name;
        return d;
    };
    PlaylistDraft noServer = xtreamDraft();
    noServer.server.reset();
    // A typed name wins once trimmed. Otherwise an Xtream draft takes its host, a link its host in
    // lower case, and a file its name after the last slash or backslash, less the last extension:
    // sport.backup.m3u8 becomes sport.backup. With none of these, the kind supplies a fixed name.
    const struct {
        PlaylistDraft draft;
        QString name;
    } cases[] = {
        {xtreamDraft(), QStringLiteral("10.0.0.5")},
        {named(xtreamDraft(), QStringLiteral("  Home TV \t")), QStringLiteral("Home TV")},
        {noServer, QStringLiteral("Xtream")},
        {m3uUrlDraft(QStringLiteral("http:///tv.m3u")), QStringLiteral("M3U")},
        {m3uUrlDraft(QStringLiteral("not a link at all")), QStringLiteral("M3U")},
        {m3uUrlDraft(QStringLiteral("https://Lists.Example:8443/tv.m3u")), QStringLiteral("lists.example")},
        {m3uFileDraft(QStringLiteral("C:\\data\\My List.m3u")), QStringLiteral("My List")},
        {m3uFileDraft(QStringLiteral("/home/u/lists/sport.backup.m3u8")), QStringLiteral("sport.backup")},
        {m3uFileDraft(QStringLiteral("D:/mixed\\dir/plain")), QStringLiteral("plain")},
        {m3uFileDraft(QString()), QStringLiteral("M3U")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(draftDisplayName(c.draft), c.name) << c.draft.name.toStdString();

    // The same names must reach the stored row. The file path need not exist, as saving such a
    // draft does not open it.
    EXPECT_EQ(get(add(xtreamDraft())).name, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(get(add(m3uFileDraft(QStringLiteral("C:\\data\\My List.m3u")))).name, QStringLiteral("My List"));
}

TEST_F(PlaylistServiceTest, AnEditKeepsWhatTheUserDoesNotEdit)
{
    // Added first, so it holds the active flag until the other playlist is made active below.
    const qint64 other = add(m3uUrlDraft());
    const qint64 id = add(xtreamDraft(), accountProbe(QStringLiteral("Active"), 60));
    // Order and header guide links are not fields a user edits, so they are set directly in the
    // table to values the edit could not produce by chance.
    runTask(db().execute(QStringLiteral("UPDATE playlists SET sort = 7, header_epg_urls = ? WHERE id = ?"),
                         {QStringLiteral("[\"http://g.example/h.xml\"]"), id}));
    runTask(playlists.setLastEpgSync(id, utcFromMicros(1'700'000'000'000'000LL)));
    runTask(playlists.setActivePlaylist(id));
    const Playlist before = get(id);

    PlaylistDraft draft = xtreamDraft();
    draft.password.reset();
    draft.name = QStringLiteral("Renamed");
    // This probe carries no account, so the stored account and offset must survive. It does bring
    // another header guide link, which an edit must not take over.
    save(draft, okProbe(std::nullopt, {QStringLiteral("http://g.example/new.xml")}), id);
    Playlist after = get(id);
    EXPECT_EQ(after.name, QStringLiteral("Renamed"));
    EXPECT_EQ(after.headerEpgUrls, QStringList{QStringLiteral("http://g.example/h.xml")});
    EXPECT_EQ(after.sort, 7);
    EXPECT_TRUE(after.isActive);
    EXPECT_FALSE(get(other).isActive);
    EXPECT_EQ(after.lastEpgSync, before.lastEpgSync);
    // Stops the test here if the account was lost, as the next lines read through it.
    ASSERT_TRUE(after.account);
    EXPECT_EQ(after.account->state(), AccountState::active);
    EXPECT_EQ(after.serverOffsetMin, 60);
    EXPECT_EQ(after.uid, before.uid);

    // With an account in the probe, the state and the offset are both replaced.
    save(draft, accountProbe(QStringLiteral("Expired"), -120), id);
    after = get(id);
    EXPECT_EQ(after.account->state(), AccountState::expired);
    EXPECT_EQ(after.serverOffsetMin, -120);
}

TEST_F(PlaylistServiceTest, AFailedPasswordWriteWhileEditingPutsThePreviousRowBack)
{
    const qint64 id = add(xtreamDraft());
    // The full row is kept for comparison, so a field that is not put back makes the test fail.
    const Playlist before = get(id);
    syncs.clear();
    secure->mode = test::FakeSecureStorage::Mode::unexpectedFault;

    // The user name and the password change together. Keeping the new name beside the old password
    // would leave a login that matches neither state.
    PlaylistDraft draft = xtreamDraft(QStringLiteral("n3w"));
    draft.name = QStringLiteral("Renamed");
    draft.username = QStringLiteral("bob");
    EXPECT_THROW(save(draft, std::nullopt, id), test::UnexpectedFault);
    EXPECT_EQ(get(id), before);
    EXPECT_TRUE(syncs.empty());
    // The storage has to work again before the old password can be read back.
    secure->mode = test::FakeSecureStorage::Mode::working;
    EXPECT_EQ(secret(*before.passwordRef), QStringLiteral("s3cret"));
}

TEST_F(PlaylistServiceTest, AFailedAddLeavesNoRowAndNoPassword)
{
    // The credential store fails before any row is written.
    secure->mode = test::FakeSecureStorage::Mode::unexpectedFault;
    EXPECT_THROW(save(xtreamDraft()), test::UnexpectedFault);
    secure->mode = test::FakeSecureStorage::Mode::working;
    EXPECT_EQ(count(), 0);

    // The insert fails: the password just written goes again.
    runTask(db().execute(QStringLiteral(
        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON playlists BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // The uid is given so the test knows which key the password was written under. The trigger
    // aborts the insert after that write, and the password must be taken back.
    EXPECT_ANY_THROW(save(xtreamDraft(), std::nullopt, std::nullopt, kUid1));
    EXPECT_EQ(secret(QStringLiteral("pw:") + kUid1), std::nullopt);
    EXPECT_TRUE(secure->entries.empty());
    // The trigger would refuse later inserts as well, so it goes before the remaining checks.
    runTask(db().execute(QStringLiteral("DROP TRIGGER refuse")));
    EXPECT_EQ(count(), 0);

    // A new login needs a password; nothing is written without one.
    EXPECT_THROW(save(xtreamDraft(QString())), std::invalid_argument);
    PlaylistDraft none = xtreamDraft();
    none.password.reset();
    // A password that is absent counts the same as an empty one when a login is added; only an
    // edit may leave it out.
    EXPECT_THROW(save(none), std::invalid_argument);
    EXPECT_TRUE(secure->entries.empty());
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(syncs.empty());

    // Caught by hand because the message is checked too, which the plain throw macro does not do.
    try {
        save(xtreamDraft(), std::nullopt, 99);
        ADD_FAILURE() << "editing an unknown playlist must fail";
    } catch (const StateError &e) {
        EXPECT_STREQ(e.what(), "Playlist 99 does not exist");
    }
    // The draft had a password, so the missing row must be noticed without leaving a secret
    // behind.
    EXPECT_TRUE(secure->entries.empty());
}

TEST_F(PlaylistServiceTest, AUidThatNamesAStoredPlaylistIsRefusedAndItsPasswordKept)
{
    const qint64 id = add(xtreamDraft(), std::nullopt, kUid1);
    PlaylistDraft other = xtreamDraft(QStringLiteral("intruder"));
    // Another user name makes this a different account, so the duplicate lookup does not stop the
    // save and the reused uid has to.
    other.username = QStringLiteral("bob");
    EXPECT_ANY_THROW(save(other, std::nullopt, std::nullopt, kUid1));
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(get(id).username, QStringLiteral("alice"));
    // Both playlists would share this key. Neither writing the new password nor undoing a failed
    // add may touch the secret of the row that owns it.
    EXPECT_EQ(secret(QStringLiteral("pw:") + kUid1), QStringLiteral("s3cret"));
}

TEST_F(PlaylistServiceTest, ASyncRequestThatFailsDoesNotFailTheSave)
{
    // This service is given no uid source, so it makes its own; the length of 36 checked at the
    // end is that of a UUID with hyphens.
    PlaylistService failing(db(), store(), [](qint64) { throw std::runtime_error("scheduler down"); });
    ScopedLogCapture log;
    const SavePlaylistResult r = runTask(failing.savePlaylist(m3uUrlDraft(), std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(r.outcome, SavePlaylistResult::Case::saved);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Catalog refresh request failed: scheduler down")));
    EXPECT_EQ(get(r.id).uid.size(), 36);
}

TEST_F(PlaylistServiceTest, RemovalDeletesTheStoredFilesButNothingOutsideThePlaylistsFolder)
{
    const QString file = storeFile(kUid1, "#EXTM3U\n");
    // No row names this file. It is the pending replacement of the same uid, and the removal has
    // to find it by that uid.
    const QString pending = storeFile(kUid1 + QStringLiteral(".new"), "#EXTM3U\nnew\n");
    const qint64 id = add(m3uFileDraft(file), std::nullopt, kUid1);

    // Paths that point elsewhere are never followed.
    const QString outside = support.file(kUid2 + QStringLiteral(".m3u"));
    // The right folder but a name that is no uid, while the file above has a uid name in the wrong
    // folder. Both conditions must hold before a file is deleted.
    const QString notOurs = storedM3uFolder(support.path()) + QStringLiteral("/notes.m3u");
    writeFile(outside, "keep");
    writeFile(notOurs, "keep");
    const qint64 away = add(m3uFileDraft(outside), std::nullopt, kUid2);
    // The text of this path begins with the playlists folder and then climbs out of it, so
    // comparing the start of the path would not be enough.
    const qint64 climbing =
        add(m3uFileDraft(storedM3uFolder(support.path()) + QStringLiteral("/../") + kUid2 + QStringLiteral(".m3u")));
    const qint64 named = add(m3uFileDraft(notOurs));

    ScopedLogCapture log;
    EXPECT_TRUE(remove(id));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(pending));
    EXPECT_TRUE(remove(away));
    EXPECT_TRUE(remove(climbing));
    // The last of the four playlists, so false here means that the list is now empty.
    EXPECT_FALSE(remove(named));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(notOurs));
    // Leaving a file alone because of its place or name is no failure and is not logged.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();

    // Without the support folder the files stay; the removal still succeeds.
    const QString kept = storeFile(kUid2, "#EXTM3U\n");
    const qint64 last = add(m3uFileDraft(kept), std::nullopt, kUid2);
    // The co_return is never reached, but it makes the lambda a coroutine. The error then comes
    // out when the task is awaited, not at the call.
    auto noFolder = []() -> QCoro::Task<QString> {
        throw StateError("Unable to get application support directory");
        co_return QString();
    };
    EXPECT_FALSE(runTask(removePlaylist(db(), store(), noFolder, last)));
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(QFile::exists(kept));
    // The whole log is compared: one line, with the playlist's id and the reason.
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Playlist %1 removed; file cleanup failed: Unable to get "
                                                      "application support directory")
                                           .arg(last)});
}

TEST_F(PlaylistServiceTest, RemovalDeletesBothCredentialKeysAndLogsItsFailures)
{
    const qint64 id = add(xtreamDraft());
    const QString uid = get(id).uid;
    // The row now points to a key not built from its uid. The removal has to delete the one the
    // row names and the one the uid gives.
    runTask(db().execute(QStringLiteral("UPDATE playlists SET password_ref = 'legacy:7' WHERE id = ?"), {id}));
    runTask(store().write(QStringLiteral("legacy:7"), QStringLiteral("old")));
    EXPECT_EQ(secure->entries.size(), 2u);
    EXPECT_FALSE(remove(id));
    EXPECT_TRUE(secure->entries.empty());

    const qint64 again = add(xtreamDraft());
    // The storage fails only now, after the add, so there is a password that the removal cannot
    // delete. The row must go all the same.
    secure->mode = test::FakeSecureStorage::Mode::unexpectedFault;
    ScopedLogCapture log;
    EXPECT_FALSE(remove(again));
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(
        log.lines().contains(QStringLiteral("Playlist %1 removed; credential cleanup failed: unexpected").arg(again)))
        << log.lines().join(u'\n').toStdString();
}

TEST_F(PlaylistServiceTest, RemovalHandsTheActiveFlagOnAndTellsWhetherPlaylistsRemain)
{
    const qint64 first = add(xtreamDraft());
    const qint64 second = add(m3uUrlDraft());
    // Moves the second playlist behind the third, which keeps its default order. The flag then has
    // to go to the third despite its higher id.
    runTask(db().execute(QStringLiteral("UPDATE playlists SET sort = 1 WHERE id = ?"), {second}));
    const qint64 third = add(m3uUrlDraft(QStringLiteral("http://other.example/tv.m3u")));
    EXPECT_TRUE(remove(first));
    EXPECT_TRUE(get(third).isActive) << "the first in list order (sort, then id)";
    EXPECT_FALSE(get(second).isActive);
    // Removing an unknown id is no error; the answer is still whether playlists remain.
    EXPECT_TRUE(remove(999));
    EXPECT_TRUE(remove(third));
    EXPECT_TRUE(get(second).isActive);
    EXPECT_FALSE(remove(second));
    // The same id again, now gone and with an empty list: no error, and still false.
    EXPECT_FALSE(remove(second));
}

} // namespace
} // namespace torvel
