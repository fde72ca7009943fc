// The playlist form a paired phone submits over the local network.

#include "sources/lan_playlist_form.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

using Json = nlohmann::ordered_json;
using Issues = QMap<QString, QString>;

// Turns the issues into one line for failure messages. The map is sorted by key, so the order does
// not depend on the order in which fields were read.
std::string show(const Issues &issues)
{
    std::string out;
    for (auto it = issues.cbegin(); it != issues.cend(); ++it)
        out += it.key().toStdString() + "=" + it.value().toStdString() + " ";
    return out;
}

TEST(LanPlaylistForm, KindDecidesWhenThereIsNoLoginLink)
{
    // A kind that is absent or null was not given and is required, while a wrong type or an
    // unknown word is invalid. The match is exact, so "M3U" fails. A form that is no object at all
    // is also reported under kind.
    const struct {
        Json fields;
        Issues issues;
    } cases[] = {
        {Json{{"kind", 5}}, {{"kind", "invalid"}}},
        {Json{{"kind", "M3U"}}, {{"kind", "invalid"}}},
        {Json{{"kind", nullptr}}, {{"kind", "required"}}},
        {Json::object(), {{"kind", "required"}}},
        // Issues of fields read before the kind is known are kept.
        {Json{{"server", 12}, {"kind", "ftp"}}, {{"kind", "invalid"}, {"server", "invalid"}}},
        {Json::array(), {{"kind", "invalid"}}},
        {Json("not a map"), {{"kind", "invalid"}}},
    };
    for (const auto &c : cases) {
        // Names the failing row by its JSON, since the rows have no names of their own.
        SCOPED_TRACE(c.fields.dump());
        const auto result = parseLanPlaylistForm(c.fields);
        EXPECT_FALSE(result.draft);
        EXPECT_EQ(result.issues, c.issues) << show(result.issues);
    }
}

TEST(LanPlaylistForm, XtreamFieldsAreValidated)
{
    // The server is typed without a scheme and in mixed case, the guide is blank and the name is
    // null. The last two count as not given and raise no issue.
    const auto ok = parseLanPlaylistForm(Json{{"kind", "xtream"},
                                              {"server", "Host.Example:8080"},
                                              {"username", " bob "},
                                              {"password", "pw"},
                                              {"epg", " "},
                                              {"name", nullptr}});
    // Fatal, because the draft is dereferenced from here on. The issues are printed to show why it
    // is missing.
    ASSERT_TRUE(ok.draft) << show(ok.issues);
    EXPECT_TRUE(ok.issues.isEmpty());
    EXPECT_EQ(ok.draft->kind, PlaylistKind::xtream);
    ASSERT_TRUE(ok.draft->server);
    EXPECT_EQ(ok.draft->server->baseUrl, "http://host.example:8080");
    EXPECT_EQ(ok.draft->username, "bob");
    EXPECT_EQ(ok.draft->password, "pw");
    EXPECT_EQ(ok.draft->name, "host.example") << "the host is the fallback name";
    EXPECT_TRUE(ok.draft->epgUrls.isEmpty());
    EXPECT_FALSE(ok.draft->m3uUrl);

    // Every field is wrong in its own way, and all five issues come back at once, so the phone can
    // mark them together instead of one per attempt. The name has 61 characters, one over the
    // limit, and the missing user name is reported as required.
    const auto bad = parseLanPlaylistForm(Json{{"kind", "xtream"},
                                               {"server", "user:pw@host"},
                                               {"password", "a\tb"},
                                               {"epg", "ftp://g"},
                                               {"name", QString(61, u'n').toStdString()}});
    EXPECT_FALSE(bad.draft);
    EXPECT_EQ(bad.issues, (Issues{{"server", "userInfo"},
                                  {"username", "required"},
                                  {"password", "controlChars"},
                                  {"epg", "notHttp"},
                                  {"name", "tooLong"}}))
        << show(bad.issues);
}

TEST(LanPlaylistForm, M3uLinkFormTakesTheLinkHostAsFallbackName)
{
    const auto ok = parseLanPlaylistForm(
        Json{{"kind", "m3u"}, {"m3u", "Lists.Example/tv.m3u"}, {"epg", "guide.example/e.xml"}, {"server", 3}});
    // "server" is not read for an M3U form, but a wrong type is still an issue.
    EXPECT_FALSE(ok.draft);
    // The server issue stands alone, so the link and the guide passed, and a single issue is still
    // enough to withhold the draft.
    EXPECT_EQ(ok.issues, (Issues{{"server", "invalid"}}));

    const auto clean =
        parseLanPlaylistForm(Json{{"kind", "m3u"}, {"m3u", "Lists.Example/tv.m3u"}, {"epg", "guide.example/e.xml"}});
    ASSERT_TRUE(clean.draft) << show(clean.issues);
    EXPECT_EQ(clean.draft->kind, PlaylistKind::m3uUrl);
    // The link keeps the host as it was typed, since only the scheme is added, while the fallback
    // name below takes the host in lower case.
    EXPECT_EQ(clean.draft->m3uUrl, "http://Lists.Example/tv.m3u");
    EXPECT_EQ(clean.draft->name, "lists.example");
    EXPECT_EQ(clean.draft->epgUrls, QStringList{"http://guide.example/e.xml"});
    EXPECT_FALSE(clean.draft->server);

    // A given name does not make up for the missing link, and the link is the only field reported.
    const auto missing = parseLanPlaylistForm(Json{{"kind", "m3u"}, {"name", "Mine"}});
    EXPECT_EQ(missing.issues, (Issues{{"m3u", "required"}}));
}

TEST(LanPlaylistForm, ALoginLinkInAnyLinkFieldMakesAnXtreamDraft)
{
    // The password is percent-encoded inside the link, and the draft must hold it decoded: a%2Fb
    // becomes a/b.
    const QString link = QStringLiteral("http://host:8080/get.php?username=bob&password=a%2Fb&type=m3u_plus");
    // The link outranks the rest of the form: a missing, wrong or contradicting kind does not
    // matter once a login link is found. Issues of the user name and password fields are dropped
    // too, because the link supplies both.
    const struct {
        Json fields;
        QStringList epgUrls;
    } cases[] = {
        // No kind at all, and issues of the login fields give way to the link.
        {Json{{"server", link.toStdString()}, {"username", 5}}, {}},
        {Json{{"kind", "m3u"}, {"m3u", link.toStdString()}, {"password", false}}, {}},
        // A link found in the guide field does not stay a guide link.
        {Json{{"kind", 7}, {"epg", link.toStdString()}}, {}},
        // The server field comes first; the guide link is then kept.
        {Json{{"server", link.toStdString()}, {"epg", "http://g/e.xml"}}, {"http://g/e.xml"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fields.dump());
        const auto result = parseLanPlaylistForm(c.fields);
        // Fatal for the same reason as above: the lines below read the draft.
        ASSERT_TRUE(result.draft) << show(result.issues);
        EXPECT_EQ(result.draft->kind, PlaylistKind::xtream);
        ASSERT_TRUE(result.draft->server);
        EXPECT_EQ(result.draft->server->baseUrl, "http://host:8080");
        EXPECT_EQ(result.draft->username, "bob");
        EXPECT_EQ(result.draft->password, "a/b");
        EXPECT_EQ(result.draft->epgUrls, c.epgUrls);
        // The link has been taken apart into server, user name and password, so it is not kept as
        // an M3U link as well.
        EXPECT_FALSE(result.draft->m3uUrl);
        // The fallback name is the host without its port.
        EXPECT_EQ(result.draft->name, "host");
    }
}

TEST(M3uSourceParameter, OnlyFileMeansFile)
{
    EXPECT_EQ(m3uSourceOf(QStringLiteral("file")), M3uSource::file);
    // The match is exact. Any other text and a missing parameter mean url, so an unclear request
    // is never treated as a file.
    EXPECT_EQ(m3uSourceOf(QStringLiteral("FILE")), M3uSource::url);
    EXPECT_EQ(m3uSourceOf(QStringLiteral("url")), M3uSource::url);
    EXPECT_EQ(m3uSourceOf(std::nullopt), M3uSource::url);
}

} // namespace
} // namespace torvel
