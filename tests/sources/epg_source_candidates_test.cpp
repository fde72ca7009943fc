// Guide source candidates of a playlist.

#include "sources/epg_source_candidates.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace torvel {
namespace {

// Puts both link lists into the playlist untouched, so trimming, filtering and cutting are left to
// the function under test.
Playlist m3uPlaylist(const QStringList &own, const QStringList &header)
{
    Playlist p;
    p.uid = "u";
    p.kind = PlaylistKind::m3uUrl;
    p.m3uUrl = "http://10.0.0.5/list.m3u";
    p.epgUrls = own;
    p.headerEpgUrls = header;
    return p;
}

// The playlist carries only a reference to the password. The password itself is handed to the
// functions under test as a separate argument, which is how the tests below vary it.
Playlist xtream(const QString &baseUrl, const QString &user)
{
    Playlist p;
    p.uid = "x";
    p.kind = PlaylistKind::xtream;
    p.baseUrl = baseUrl;
    p.username = user;
    p.passwordRef = "pw:x";
    return p;
}

// Collects the identity addresses and also checks that each equals its fetch address. It therefore
// fits only own and header links: an Xtream guide built with a password has two different
// addresses and would fail here.
QStringList urlsOf(const QList<EpgSourceSpec> &sources)
{
    QStringList urls;
    for (const auto &s : sources) {
        EXPECT_EQ(s.url, s.fetchUrl) << "a typed or announced link is fetched as it is";
        urls.append(s.url);
    }
    return urls;
}

TEST(EpgSourceCandidates, OwnLinksAreTrimmedDeduplicatedAndCut)
{
    // "a" is no usable link and is dropped, and the second entry equals the third once trimmed, so
    // three entries give one source. That one is enough to shut the header link out.
    const auto one = epgSourceCandidates(
        m3uPlaylist({"a", " http://10.0.0.5/g.xml ", "http://10.0.0.5/g.xml"}, {"http://header/h.xml"}), {});
    EXPECT_EQ(urlsOf(one), QStringList{"http://10.0.0.5/g.xml"});

    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten.append(QStringLiteral("http://guide.example/%1.xml").arg(i));
    // Ten usable links are cut to the first eight, in the order they were typed.
    const auto eight = epgSourceCandidates(m3uPlaylist(ten, {}), {});
    EXPECT_EQ(urlsOf(eight), ten.mid(0, 8));

    // Duplicates do not use up places: the cut counts distinct sources.
    QStringList withDuplicates = {ten[0], ten[0], ten[1], ten[1]};
    // The list now has twelve entries. Cutting to eight before removing duplicates would keep only
    // six distinct links, 0 to 5, so the expected eight prove that duplicates go first.
    withDuplicates += ten.mid(2);
    EXPECT_EQ(urlsOf(epgSourceCandidates(m3uPlaylist(withDuplicates, {}), {})), ten.mid(0, 8));
}

TEST(EpgSourceCandidates, HeaderLinksOnlyWithoutUsableOwnLinks)
{
    const QStringList header = {"http://header/1.xml", "https://header/2.xml.gz"};
    EXPECT_EQ(urlsOf(epgSourceCandidates(m3uPlaylist({}, header), {})), header);
    // A wrong scheme, a blank and a bare word are all unusable, so a list that is not empty still
    // counts as having no own links.
    EXPECT_EQ(urlsOf(epgSourceCandidates(m3uPlaylist({"ftp://x/g", "  ", "a"}, header), {})), header);
    // One usable own link is enough to ignore the header, even with room left.
    EXPECT_EQ(urlsOf(epgSourceCandidates(m3uPlaylist({"http://own/g.xml"}, header), {})),
              QStringList{"http://own/g.xml"});
    // A password alone yields nothing for an M3U playlist: the guide built from the login belongs
    // to the Xtream kind.
    EXPECT_TRUE(epgSourceCandidates(m3uPlaylist({}, {}), QStringLiteral("pw")).isEmpty());
}

TEST(EpgSourceCandidates, XtreamGuideNeedsAPasswordAndKeepsItOutOfTheIdentity)
{
    const Playlist p = xtream("http://10.0.0.5:8080/", "bob");
    EXPECT_TRUE(epgSourceCandidates(p, std::nullopt).isEmpty());
    // A password of blanks counts as no password, so no source is offered that could not log in.
    EXPECT_TRUE(epgSourceCandidates(p, QStringLiteral("  ")).isEmpty());

    const auto sources = epgSourceCandidates(p, QStringLiteral("s3cret"));
    // Stops the test here if the list is empty, because the lines below index its first element.
    ASSERT_EQ(sources.size(), 1);
    const QUrl identity(sources[0].url);
    EXPECT_EQ(identity.path(), "/xmltv.php");
    const QUrlQuery identityQuery(identity);
    // The user name is the sole query item. The identity stays the same when the password changes,
    // and the password does not travel with it.
    EXPECT_EQ(identityQuery.queryItems().size(), 1);
    EXPECT_EQ(identityQuery.queryItemValue("username"), "bob");
    EXPECT_FALSE(sources[0].url.contains(u"s3cret"));
    // The base address ends in a slash, yet the path is joined with a single one. The fetch
    // address below is the identity plus the password item.
    EXPECT_EQ(sources[0].url, "http://10.0.0.5:8080/xmltv.php?username=bob");
    EXPECT_EQ(sources[0].fetchUrl, "http://10.0.0.5:8080/xmltv.php?username=bob&password=s3cret");

    // Own links still win over the provider's guide.
    Playlist withOwn = p;
    // The password is still passed in, and urlsOf checks that the own link's fetch address did not
    // get it added.
    withOwn.epgUrls = {"http://own/g.xml"};
    EXPECT_EQ(urlsOf(epgSourceCandidates(withOwn, QStringLiteral("s3cret"))), QStringList{"http://own/g.xml"});
}

TEST(XtreamXmltvSource, BuildsFromTheBaseAddressAndPath)
{
    // An empty url means that no source may be built. Both addresses are set or both are empty in
    // each row, which the loop relies on when it reads them.
    const struct {
        QString baseUrl;
        QString user;
        std::optional<QString> url;
        std::optional<QString> fetchUrl;
    } cases[] = {
        {"http://h", "bob", "http://h/xmltv.php?username=bob", "http://h/xmltv.php?username=bob&password=pw"},
        {"https://h:8443/sub/", "bob", "https://h:8443/sub/xmltv.php?username=bob",
         "https://h:8443/sub/xmltv.php?username=bob&password=pw"},
        // Characters that would change the query are encoded.
        {"http://h", " a&b=c ", "http://h/xmltv.php?username=a%26b%3Dc",
         "http://h/xmltv.php?username=a%26b%3Dc&password=pw"},
        {"ftp://h", "bob", {}, {}},
        {"h:8080", "bob", {}, {}},
        {"", "bob", {}, {}},
        {"http://h", " ", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.baseUrl.toStdString());
        const auto source = xtreamXmltvSource(xtream(c.baseUrl, c.user), QStringLiteral("pw"));
        // This has to be a fatal check: once both sides agree, a present source guarantees that
        // the expected optionals below hold a value.
        ASSERT_EQ(source.has_value(), c.url.has_value());
        if (source) {
            EXPECT_EQ(source->url, *c.url);
            EXPECT_EQ(source->fetchUrl, *c.fetchUrl);
        }
    }

    // Address, user and password are all good here and only the kind differs, so the refusal can
    // come from nothing else.
    Playlist m3u = xtream("http://h", "bob");
    m3u.kind = PlaylistKind::m3uUrl;
    EXPECT_FALSE(xtreamXmltvSource(m3u, QStringLiteral("pw")));

    // With the last argument true a missing password is accepted, and the fetch address is then
    // the plain identity. Without it, as epgSourceCandidates shows above, a missing password gives
    // no source.
    const auto noPassword = xtreamXmltvSource(xtream("http://h", "bob"), std::nullopt, true);
    ASSERT_TRUE(noPassword);
    EXPECT_EQ(noPassword->url, "http://h/xmltv.php?username=bob");
    EXPECT_EQ(noPassword->fetchUrl, noPassword->url);
}

TEST(PlaylistEpgUrls, OwnLinksElseTheXtreamGuideWithoutPasswordElseNone)
{
    Playlist withOwn = xtream("http://h:8080", "bob");
    withOwn.epgUrls = {"http://own/a.xml", "http://own/b.xml"};
    EXPECT_EQ(playlistEpgUrls(withOwn), (QStringList{"http://own/a.xml", "http://own/b.xml"}));
    // No password is stored or read: the identity address needs none.
    EXPECT_EQ(playlistEpgUrls(xtream("http://h:8080/", "bob")), QStringList{"http://h:8080/xmltv.php?username=bob"});
    EXPECT_EQ(playlistEpgUrls(m3uPlaylist({}, {})), QStringList{});
    // Header links are used here too when the playlist has no own ones, the same order of
    // preference as in epgSourceCandidates.
    EXPECT_EQ(playlistEpgUrls(m3uPlaylist({}, {"http://hdr/g.xml"})), QStringList{"http://hdr/g.xml"});
}

} // namespace
} // namespace torvel
