// Duplicate keys of playlist input and stored playlists, and the lookup of
// the first stored duplicate over a real database file.

#include "sources/playlist_duplicates.h"
#include "sources/playlists_dao.h"
#include "sources/xtream_address.h"

#include "data/support/db_support.h"
#include "frame/support/qt_printers.h"

using namespace torvel;
using namespace torvel::test;

namespace {

using test::s;

// Identity rests on the server and the user name alone, so the draft carries no password. The
// address goes through the validator first, which lets "host" stand for both schemes.
PlaylistDraft xtreamDraftOf(const char *server, const char *user)
{
    PlaylistDraft d;
    d.kind = PlaylistKind::xtream;
    d.server = validateXtreamServer(server).value();
    d.username = QString(user);
    return d;
}

PlaylistDraft linkDraft(const char *link)
{
    PlaylistDraft d;
    d.kind = PlaylistKind::m3uUrl;
    d.m3uUrl = QString(link);
    return d;
}

PlaylistDraft fileDraft(const char *path)
{
    PlaylistDraft d;
    d.kind = PlaylistKind::m3uFile;
    d.m3uFilePath = QString(path);
    return d;
}

TEST(DuplicateKeys, XtreamAccounts)
{
    struct Case {
        const char *address, *user, *key;
    } cases[] = {
        {"http://Host:8080", " bob ", "x:host:8080\nbob"}, {"https://host", "bob", "x:host:443\nbob"},
        {"http://host", "Bob", "x:host:80\nBob"},          {" http://host:80/ ", "bob", "x:host:80\nbob"},
        {"http://[::1]:8000", "u", "x:::1:8000\nu"},       {"Not An Address", "bob", "x:not an address\nbob"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s(xtreamAccountKey(c.address, c.user)), c.key) << c.address;
}

TEST(DuplicateKeys, M3uLinks)
{
    // Scheme and host are lowered, and the fragment and the scheme's own default port go. Path,
    // query and login keep their case, so List.m3u and list.m3u differ. Port 443 goes under https
    // but stays under http. A link that cannot be parsed is kept as it is.
    struct Case {
        const char *link;
        // Empty means the link must give no key, which is what blank input does.
        std::optional<const char *> key;
    } cases[] = {
        {"HTTP://Host:80/List.m3u#top", "m:http://host/List.m3u"},
        {"http://host/List.m3u", "m:http://host/List.m3u"},
        {"http://host/list.m3u", "m:http://host/list.m3u"},
        {"https://host:8443/a", "m:https://host:8443/a"},
        {"http://host:443/a", "m:http://host:443/a"},
        {"https://host:443/a?User=Ann", "m:https://host/a?User=Ann"},
        {"http://Ann:PW@Host/a", "m:http://Ann:PW@host/a"},
        {"http://[::1/x", "m:http://[::1/x"},
        {"host/list.m3u", "m:host/list.m3u"},
        {"  ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto key = m3uLinkKey(c.link);
        if (c.key)
            EXPECT_EQ(key, QString(*c.key)) << c.link;
        else
            EXPECT_FALSE(key) << c.link;
    }
    // IPv6 literals keep their brackets: a port is never read as part of the address.
    EXPECT_EQ(m3uLinkKey("http://[::1]:80/x"), "m:http://[::1]/x");
    // Port 81 is not the http default, so it stays, while the :80 above is dropped.
    EXPECT_EQ(m3uLinkKey("http://[1::1]:81/x"), "m:http://[1::1]:81/x");
    // Here 81 stands inside the brackets and belongs to the address, so it must not be split off
    // as a port.
    EXPECT_EQ(m3uLinkKey("http://[1::1:81]/x"), "m:http://[1::1:81]/x");
}

TEST(DuplicateKeys, OfDraftsAndStoredPlaylists)
{
    // A server typed without a scheme has both the http and the https key.
    EXPECT_EQ(draftIdentityKeys(xtreamDraftOf("host", "bob")), (QSet<QString>{"x:host:80\nbob", "x:host:443\nbob"}));
    // A typed scheme leaves one candidate, hence one key.
    EXPECT_EQ(draftIdentityKeys(xtreamDraftOf("https://host:8443", "bob")), (QSet<QString>{"x:host:8443\nbob"}));
    // The user name is blank once trimmed, and an account without a user has no identity to
    // compare.
    EXPECT_TRUE(draftIdentityKeys(xtreamDraftOf("host", "  ")).isEmpty());
    PlaylistDraft noServer = xtreamDraftOf("host", "bob");
    noServer.server.reset();
    EXPECT_TRUE(draftIdentityKeys(noServer).isEmpty());
    EXPECT_EQ(draftIdentityKeys(linkDraft("http://h/a.m3u#x")), (QSet<QString>{"m:http://h/a.m3u"}));
    EXPECT_TRUE(draftIdentityKeys(linkDraft("")).isEmpty());
    EXPECT_TRUE(draftIdentityKeys(fileDraft("/data/a.m3u")).isEmpty());

    Playlist x;
    x.kind = PlaylistKind::xtream;
    // A stored row has one base address, so it gives at most one key, where a draft may give two.
    x.baseUrl = "http://host:8080";
    x.username = " bob ";
    EXPECT_EQ(storedDuplicateKey(x), "x:host:8080\nbob");
    x.username = " ";
    EXPECT_FALSE(storedDuplicateKey(x));
    Playlist f;
    f.kind = PlaylistKind::m3uFile;
    f.m3uFilePath = "/data/a.m3u";
    EXPECT_FALSE(storedDuplicateKey(f));
}

// Holds one stored playlist of each kind, with its id kept for comparison. The dao refers to the
// database, so the database member has to be declared before it.
struct Lookup : ::testing::Test {
    TempDatabase t;
    PlaylistsDao dao{*t.db};
    qint64 xtream = 0, link = 0, file = 0;

    void SetUp() override
    {
        Playlist x;
        x.uid = "x";
        x.kind = PlaylistKind::xtream;
        x.baseUrl = "https://host";
        x.username = "bob";
        xtream = runTask(dao.insertPlaylist(x));
        Playlist m;
        m.uid = "m";
        m.kind = PlaylistKind::m3uUrl;
        m.m3uUrl = "http://host/List.m3u";
        link = runTask(dao.insertPlaylist(m));
        Playlist f;
        f.uid = "f";
        f.kind = PlaylistKind::m3uFile;
        f.m3uFilePath = "/data/playlists/f.m3u";
        file = runTask(dao.insertPlaylist(f));
    }
    // Runs the lookup and reduces the playlist found to its id; no value means no duplicate. The
    // excluded id stands for the playlist being edited.
    std::optional<qint64> found(const PlaylistDraft &draft, std::optional<qint64> excludeId = std::nullopt)
    {
        const auto p = runTask(findDuplicatePlaylist(dao, draft, excludeId));
        return p ? std::optional<qint64>(p->id) : std::nullopt;
    }
};

TEST_F(Lookup, FindsTheStoredAccountHoweverItWasTyped)
{
    // The draft has keys for ports 80 and 443; the stored https address matches the second.
    EXPECT_EQ(found(xtreamDraftOf("host", "bob")), xtream);
    EXPECT_EQ(found(xtreamDraftOf("host", "  bob ")), xtream);
    EXPECT_EQ(found(xtreamDraftOf("HTTPS://HOST:443/", "bob")), xtream);
    EXPECT_FALSE(found(xtreamDraftOf("host", "Bob")));
    // An explicit port replaces both defaults, so neither 80 nor 443 is tried.
    EXPECT_FALSE(found(xtreamDraftOf("host:8080", "bob")));
    EXPECT_EQ(found(linkDraft("HTTP://Host:80/List.m3u#top")), link);
    EXPECT_FALSE(found(linkDraft("http://host/list.m3u")));
    // Two file playlists of one file are never duplicates.
    EXPECT_FALSE(found(fileDraft("/data/playlists/f.m3u")));
}

TEST_F(Lookup, AnEditNeverFindsItself)
{
    EXPECT_FALSE(found(xtreamDraftOf("https://host", "bob"), xtream));
    EXPECT_FALSE(found(linkDraft("http://host/List.m3u"), link));
    // Another playlist of the same account is still found, the first in list order.
    Playlist again;
    again.uid = "x2";
    again.kind = PlaylistKind::xtream;
    again.baseUrl = "http://host:443";
    again.username = "bob";
    // Sorts the new row before the older one, so the last check, which excludes nothing, also
    // returns this one.
    again.sort = -1;
    const qint64 second = runTask(dao.insertPlaylist(again));
    EXPECT_EQ(found(xtreamDraftOf("https://host", "bob"), xtream), second);
    EXPECT_EQ(found(xtreamDraftOf("https://host", "bob")), second);
}

TEST_F(Lookup, ADraftWithoutKeysReadsNothing)
{
    // With the database closed a read throws. The two drafts without keys must therefore return
    // before any query, and the last draft shows that one with keys does reach the database.
    t.db->close();
    EXPECT_FALSE(found(fileDraft("/data/playlists/f.m3u")));
    EXPECT_FALSE(found(xtreamDraftOf("host", " ")));
    EXPECT_THROW(found(xtreamDraftOf("host", "bob")), DatabaseError);
}

} // namespace
