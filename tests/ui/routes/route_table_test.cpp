/*
 * Checks both directions of the route table: locations parsed into a route with typed arguments,
 * and builders that write such locations. A bad optional parameter falls back to its default or to
 * none, while a bad required one turns the whole location into the invalid link page. The redirect
 * to the update page is checked as a plain function of the location and a flag. Several tests feed
 * a built location back into the parser, so the two sides have to agree on names and encoding.
 */
#include "ui/routes/route_table.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

// The required parameters here are the item key and the playlist id within the path. Their screens
// cannot open without them, whereas the other screens can always start from a default.
TEST(RouteTable, ParametersAreReadLenientlyAndRequiredOnesGuardTheScreen)
{
    struct Case {
        const char *location;
        RouteId id;
        std::function<bool(const RouteArgs &)> check;
    };
    // For rows where only the route matters, such as invalid links, whose arguments are not looked
    // at.
    auto any = [](const RouteArgs &) { return true; };
    // Numbers must be whole and in range: season -1 is dropped, day -14 is kept and day 15 becomes
    // 0. An encoded line break (%0A) beside the digits spoils a number, though encoded spaces
    // around a category or section are trimmed. 9223372036854775807 is the largest 64-bit id; one
    // more overflows and is invalid, not wrapped. Names match by exact case, so "Backup" gives the
    // default mode. A url of spaces only is none, but any other keeps its outer spaces. A trailing
    // slash makes an unknown path.
    const Case cases[] = {
        {"/series/detail?key=x:1&season=-1", RouteId::seriesDetail, [](auto &a) { return !a.season; }},
        {"/series/detail?key=x:1&season=2", RouteId::seriesDetail, [](auto &a) { return a.season == 2; }},
        {"/series/detail?season=2", RouteId::invalidLink, any},
        {"/live/guide/channel?key=x:9&day=15", RouteId::liveGuideChannel, [](auto &a) { return a.day == 0; }},
        {"/live/guide/channel?key=x:9&day=-14", RouteId::liveGuideChannel, [](auto &a) { return a.day == -14; }},
        {"/live/guide/channel?day=3", RouteId::invalidLink, any},
        {"/live/guide/channel?key=X:9", RouteId::invalidLink, any},
        {"/live?play=0", RouteId::live, [](auto &a) { return !a.play; }},
        {"/live?play=true", RouteId::live, [](auto &a) { return !a.play; }},
        {"/live?play=1&key=t:a%7Cb", RouteId::live,
         [](auto &a) { return a.play && a.key && a.key->text() == QStringLiteral("t:a|b"); }},
        {"/live?cat=%2012%20", RouteId::live, [](auto &a) { return a.cat == CategorySelector::category(12); }},
        {"/live?cat=0", RouteId::live, [](auto &a) { return !a.cat; }},
        {"/live?cat=1234567890123456789", RouteId::live, [](auto &a) { return !a.cat; }},
        {"/movies?cat=recent", RouteId::movies, [](auto &a) { return a.cat == CategorySelector::recent(); }},
        {"/categories?section=movie", RouteId::categories, [](auto &a) { return a.section == Section::movie; }},
        {"/categories?section=movies", RouteId::categories, [](auto &a) { return a.section == Section::live; }},
        {"/categories?section=%20series%20&playlistId=4", RouteId::categories,
         [](auto &a) { return a.section == Section::series && a.playlistId == 4; }},
        {"/pairing?mode=Backup", RouteId::pairing, [](auto &a) { return a.mode == LanMode::addPlaylist; }},
        {"/pairing?mode=backup", RouteId::pairing, [](auto &a) { return a.mode == LanMode::backup; }},
        {"/playlists/0/edit", RouteId::invalidLink, any},
        {"/playlists/abc/edit", RouteId::invalidLink, any},
        {"/playlists/12/edit", RouteId::playlistEdit, [](auto &a) { return a.playlistId == 12; }},
        {"/playlists/12%0A/edit", RouteId::invalidLink, any},
        {"/playlists/%0A12/first-sync", RouteId::invalidLink, any},
        {"/account?playlistId=4%0A", RouteId::account, [](auto &a) { return !a.playlistId; }},
        {"/parental/unlock?categoryId=3%0A", RouteId::parentalUnlock, [](auto &a) { return !a.categoryId; }},
        {"/live/guide/channel?key=x:9&day=3%0A", RouteId::liveGuideChannel, [](auto &a) { return a.day == 0; }},
        {"/series/detail?key=x:1&season=2%0A", RouteId::seriesDetail, [](auto &a) { return !a.season; }},
        {"/playlists/9223372036854775807/first-sync", RouteId::playlistFirstSync,
         [](auto &a) { return a.playlistId == 9223372036854775807LL; }},
        {"/playlists/9223372036854775808/first-sync", RouteId::invalidLink, any},
        {"/account?playlistId=-5", RouteId::account, [](auto &a) { return !a.playlistId; }},
        {"/parental/unlock?purpose=restoreBackup&categoryId=3", RouteId::parentalUnlock,
         [](auto &a) { return a.purpose == PinPurpose::restoreBackup && a.categoryId == 3; }},
        {"/parental/unlock?purpose=nope", RouteId::parentalUnlock,
         [](auto &a) { return a.purpose == PinPurpose::openCategory && !a.categoryId; }},
        {"/parental/setup?ticket=7", RouteId::parentalSetup, [](auto &a) { return a.ticket == 7; }},
        {"/parental/setup?ticket=0", RouteId::parentalSetup, [](auto &a) { return !a.ticket; }},
        {"/parental/setup", RouteId::parentalSetup, [](auto &a) { return !a.ticket; }},
        {"/playlists/add/m3u?source=file", RouteId::playlistsAddM3u,
         [](auto &a) { return a.source == M3uSource::file; }},
        {"/playlists/add/xtream?url=%20%20", RouteId::playlistsAddXtream, [](auto &a) { return !a.url; }},
        {"/playlists/add/xtream?url=%20http://h%20", RouteId::playlistsAddXtream,
         [](auto &a) { return a.url == QStringLiteral(" http://h "); }},
        {"/about/legal/terms", RouteId::aboutLegal, [](auto &a) { return a.doc == LegalDoc::terms; }},
        {"/about/legal/other", RouteId::aboutLegal, [](auto &a) { return a.doc == LegalDoc::privacy; }},
        {"/backup/lan?direction=import", RouteId::backupLan,
         [](auto &a) { return a.direction == LanBackupDirection::import; }},
        {"/search?q=news+24&section=series", RouteId::search,
         [](auto &a) { return a.q == QStringLiteral("news 24") && a.searchSection == Section::series; }},
        {"/favorites?tab=series", RouteId::favorites, [](auto &a) { return a.tab == Section::series; }},
        {"/settings/epg/mapping", RouteId::settingsEpgMapping, any},
        {"/nowhere", RouteId::invalidLink, any},
        {"/live/", RouteId::invalidLink, any},
    };
    for (const auto &c : cases) {
        const RouteMatch m = resolveLocation(QString::fromUtf8(c.location));
        EXPECT_EQ(m.id, c.id) << c.location;
        // The arguments are checked only on the expected route, so a wrong route is reported once
        // and not again through its arguments.
        if (m.id == c.id) {
            EXPECT_TRUE(c.check(m.args)) << c.location;
        }
    }
    EXPECT_EQ(resolveLocation(QStringLiteral("/nowhere")).screen, QStringLiteral("InvalidLinkPage"));
    // The guide belongs to branch 1 of the shell, as all of /live does; a detail page is top-level
    // and has branch -1.
    EXPECT_EQ(resolveLocation(QStringLiteral("/live/guide")).branch, 1);
    EXPECT_EQ(resolveLocation(QStringLiteral("/movies/detail?key=x:1")).branch, -1);
}

// The update page itself has to be exempt, or the redirect would lead to a page that redirects
// again.
TEST(RouteTable, RedirectKeepsUpdateAboutAndHelpAndTheirChildren)
{
    // A prefix counts only up to the end of a path segment: /help/device is kept, but /helpdesk
    // and /aboutx are other pages and are redirected. The query is left out of the comparison, so
    // /help?x=1 is kept.
    const struct {
        const char *location;
        bool redirected;
    } cases[] = {
        {"/help/device", false}, {"/about/legal/terms", false}, {"/about", false}, {"/update", false},
        {"/home", true},         {"/helpdesk", true},           {"/aboutx", true}, {"/help?x=1", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(startupRedirect(QString::fromUtf8(c.location), true).has_value(), c.redirected) << c.location;
        // Without a required update, no location is redirected, whatever its path.
        EXPECT_FALSE(startupRedirect(QString::fromUtf8(c.location), false).has_value()) << c.location;
    }
    EXPECT_EQ(startupRedirect(QStringLiteral("/home"), true), QStringLiteral("/update"));
}

TEST(RouteTable, LocationBuilders)
{
    EXPECT_EQ(buildLocation(QStringLiteral("/favorites")), QStringLiteral("/favorites"));
    // Query values are form-encoded: a space becomes "+", the signs "&", "=" and "/" are escaped
    // so that they cannot end the value, and "é" is written as its two UTF-8 bytes, C3 and A9.
    EXPECT_EQ(buildLocation(QStringLiteral("/search"), {{QStringLiteral("q"), QStringLiteral("a b&c=d/é")}}),
              QStringLiteral("/search?q=a+b%26c%3Dd%2F%C3%A9"));
    // The colon of an item key is escaped as well. The parameters come in a fixed order, which
    // lets the exact text be compared.
    EXPECT_EQ(liveLocation(true, parseItemKey(QStringLiteral("x:5")), true),
              QStringLiteral("/live?cat=favorites&key=x%3A5&play=1"));
    // Arguments left at their defaults write nothing, not even a bare question mark.
    EXPECT_EQ(liveLocation(), QStringLiteral("/live"));
    EXPECT_EQ(channelProgrammeLocation(parseItemKey(QStringLiteral("x:5"))),
              QStringLiteral("/live/guide/channel?key=x%3A5"));
    // The day is written only when one is given, sign included.
    EXPECT_EQ(channelProgrammeLocation(parseItemKey(QStringLiteral("x:5")), -3),
              QStringLiteral("/live/guide/channel?key=x%3A5&day=-3"));
    EXPECT_EQ(moviesLocation(true), QStringLiteral("/movies?cat=recent"));
    EXPECT_EQ(seriesLocation(), QStringLiteral("/series"));
    EXPECT_EQ(firstSyncLocation(7), QStringLiteral("/playlists/7/first-sync"));
    EXPECT_EQ(addM3uLocation(), QStringLiteral("/playlists/add/m3u"));
    EXPECT_EQ(addM3uLocation(M3uSource::file), QStringLiteral("/playlists/add/m3u?source=file"));
    // What a builder writes, the table reads back.
    const auto m =
        resolveLocation(buildLocation(QStringLiteral("/search"), {{QStringLiteral("q"), QStringLiteral("a+b %")}}));
    // The plus sign is the delicate one: it must be written as an escape, since a bare "+" is read
    // back as a space.
    EXPECT_EQ(m.args.q, QStringLiteral("a+b %"));
}

// The account page and the connection check of one playlist read the id the
// builder wrote.
TEST(RouteTable, AccountLocationsCarryThePlaylistId)
{
    // The second id is 2^53 + 1, the first whole number that a double cannot hold. If the id
    // passed through a double on its way, it would come back as 9007199254740992.
    const struct {
        QString location;
        RouteId id;
        const char *written;
    } rows[] = {
        {accountLocation(42), RouteId::account, "/account?playlistId=42"},
        {accountCheckRoute(9'007'199'254'740'993), RouteId::accountCheck, "/account/check?playlistId=9007199254740993"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.written);
        EXPECT_EQ(r.location, QLatin1String(r.written));
        const RouteMatch m = resolveLocation(r.location);
        EXPECT_EQ(m.id, r.id);
        // Stops here when the id was not read, as the next line takes its value.
        ASSERT_TRUE(m.args.playlistId);
        // Compares the parsed id with the text after "=" in the location, so that each digit is
        // checked.
        EXPECT_EQ(QString::number(*m.args.playlistId), r.location.section(QLatin1Char('='), 1));
    }
}

} // namespace
} // namespace torvel
