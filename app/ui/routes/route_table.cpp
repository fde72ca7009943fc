/*
 * Turns location strings into route matches and builds such strings from typed arguments.
 * parseLocation splits off the query, then resolveLocation compares the path with the rows of the
 * route table and fills the arguments of the first row that fits. A missing required argument
 * gives the invalid-link page, while optional ones fall back to a default or stay unset. The
 * location builders write the same parameter names that resolveLocation reads, so the two sides
 * have to change together. startupRedirect decides which paths stay open while an update is
 * required.
 */
#include "ui/routes/route_table.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <limits>

namespace torvel {

namespace {

QString decodeQueryComponent(QString text)
{
    // Plus signs go first, because decoding "%2B" earlier would turn a real plus into a space.
    // "a%2Bb+c" becomes "a%2Bb c", then "a+b c".
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// The counterpart of decodeQueryComponent. It works on UTF-8 bytes: ASCII letters, digits and
// "-._~" stay, a space becomes "+", and other bytes become "%" with two hex digits, so "a b&c"
// gives "a+b%26c".
QString encodeComponent(const QString &text)
{
    QByteArray out;
    for (char c : text.toUtf8()) {
        // Plain char may be signed, and a byte above 127 would then give a negative index into
        // hex.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '.' ||
            u == '_' || u == '~') {
            out += c;
        } else if (u == ' ') {
            out += '+';
        } else {
            static const char hex[] = "0123456789ABCDEF";
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return QString::fromLatin1(out);
}

// The first of several equal names wins. A name present without a value gives an empty string,
// which differs from the nullopt of an absent name.
std::optional<QString> queryValue(const QueryParams &query, const QString &name)
{
    for (const auto &[k, v] : query)
        if (k == name)
            return v;
    return std::nullopt;
}

// Blankness is judged on the trimmed text, but the value is returned with its spaces.
std::optional<QString> nonBlankQueryValue(const QueryParams &query, const QString &name)
{
    auto v = queryValue(query, name);
    if (!v || v->trimmed().isEmpty())
        return std::nullopt;
    return v;
}

template <TabledEnum E>
E enumParam(const QueryParams &query, const QString &name, E fallback)
{
    auto v = queryValue(query, name);
    if (!v)
        return fallback;
    return parseEnum<E>(*v).value_or(fallback);
}

std::optional<ItemKey> keyParam(const QueryParams &query)
{
    auto v = queryValue(query, QStringLiteral("key"));
    if (!v)
        return std::nullopt;
    return tryParseItemKey(*v);
}

// One row of the route table. branch is the index of a shell branch, or -1 for a top-level route;
// a parent of invalidLink means that no page stands beneath, which ends the walk in
// AppRouter::chainFor.
struct RouteDef {
    RouteId id;
    const char *pattern;
    const char *screen;
    int branch;
    RouteId parent;
};

// Top-level routes first, in table order, then the shell's branches.
const std::vector<RouteDef> &routeDefs()
{
    using R = RouteId;
    // The first matching row wins, so a literal path that a ":" pattern also fits must stand
    // before that pattern. A child carries its parent's branch number, because AppRouter::go
    // stores the whole chain in the leaf's branch.
    static const std::vector<RouteDef> defs = {
        {R::startup, "/startup", "StartupScreen", -1, R::invalidLink},
        {R::welcome, "/welcome", "WelcomeScreen", -1, R::invalidLink},
        {R::movieDetail, "/movies/detail", "MovieDetailsScreen", -1, R::invalidLink},
        {R::seriesDetail, "/series/detail", "SeriesDetailsScreen", -1, R::invalidLink},
        {R::playlistsAdd, "/playlists/add", "AddPlaylistScreen", -1, R::invalidLink},
        {R::playlistsAddXtream, "/playlists/add/xtream", "PlaylistFormScreen", -1, R::invalidLink},
        {R::playlistsAddM3u, "/playlists/add/m3u", "PlaylistFormScreen", -1, R::invalidLink},
        {R::playlistEdit, "/playlists/:playlistId/edit", "PlaylistFormScreen", -1, R::invalidLink},
        {R::playlistFirstSync, "/playlists/:playlistId/first-sync", "LiveEntryGate", -1, R::invalidLink},
        {R::account, "/account", "PlaylistDetailsScreen", -1, R::invalidLink},
        {R::accountCheck, "/account/check", "ConnectionCheckScreen", -1, R::invalidLink},
        {R::parentalUnlock, "/parental/unlock", "PinScreen", -1, R::invalidLink},
        {R::parentalSetup, "/parental/setup", "PinSetupScreen", -1, R::invalidLink},
        {R::categories, "/categories", "ManageCategoriesScreen", -1, R::invalidLink},
        {R::help, "/help", "HelpScreen", -1, R::invalidLink},
        {R::helpDevice, "/help/device", "DeviceInfoScreen", -1, R::invalidLink},
        {R::pairing, "/pairing", "PairingScreen", -1, R::invalidLink},
        {R::backupLan, "/backup/lan", "LanBackupScreen", -1, R::invalidLink},
        {R::about, "/about", "AboutScreen", -1, R::invalidLink},
        {R::aboutLicenses, "/about/licenses", "LicensesScreen", -1, R::invalidLink},
        {R::aboutWhatsNew, "/about/whats-new", "WhatsNewScreen", -1, R::invalidLink},
        {R::aboutLegal, "/about/legal/:doc", "LegalPage", -1, R::invalidLink},
        {R::player, "/player", "PlayerScreen", -1, R::invalidLink},
        {R::update, "/update", "UpdateScreen", -1, R::invalidLink},
        {R::home, "/home", "HomeScreen", 0, R::invalidLink},
        {R::homeContinue, "/home/continue", "ContinueWatchingScreen", 0, R::home},
        {R::live, "/live", "LiveTvScreen", 1, R::invalidLink},
        {R::liveGuide, "/live/guide", "TvGuideScreen", 1, R::live},
        {R::liveGuideChannel, "/live/guide/channel", "ChannelProgrammeScreen", 1, R::liveGuide},
        {R::movies, "/movies", "MoviesScreen", 2, R::invalidLink},
        {R::series, "/series", "SeriesScreen", 3, R::invalidLink},
        {R::search, "/search", "SearchScreen", 4, R::invalidLink},
        {R::favorites, "/favorites", "FavoritesScreen", 5, R::invalidLink},
        {R::playlists, "/playlists", "PlaylistsScreen", 6, R::invalidLink},
        {R::settings, "/settings", "SettingsScreen", 7, R::invalidLink},
        {R::settingsGeneral, "/settings/general", "GeneralSettingsScreen", 7, R::settings},
        {R::settingsPlayback, "/settings/playback", "PlaybackSettingsScreen", 7, R::settings},
        {R::settingsEpg, "/settings/epg", "EpgSettingsScreen", 7, R::settings},
        {R::settingsEpgMapping, "/settings/epg/mapping", "EpgMappingScreen", 7, R::settingsEpg},
        {R::settingsStorage, "/settings/storage", "StorageSettingsScreen", 7, R::settings},
        {R::settingsParental, "/settings/parental", "ParentalSettingsScreen", 7, R::settings},
        {R::settingsBackup, "/settings/backup", "BackupSettingsScreen", 7, R::settings},
    };
    return defs;
}

// Matches a path against a pattern with ":name" segments; fills `params`.
bool matchPattern(const QString &pattern, const QString &path, QueryParams &params)
{
    // The leading slash yields an empty first segment on both sides. A trailing slash adds
    // another, so "/home/" has three segments against two and does not match "/home".
    const QStringList want = pattern.split(QLatin1Char('/'));
    const QStringList have = path.split(QLatin1Char('/'));
    if (want.size() != have.size())
        return false;
    // Collected apart, so params stays as it was when a later segment fails.
    QueryParams found;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i].startsWith(QLatin1Char(':'))) {
            if (have[i].isEmpty())
                return false;
            // Decoded after the split, so an escaped slash, "%2F", stays inside its segment. Fixed
            // segments are compared undecoded.
            found.emplace_back(want[i].mid(1), QUrl::fromPercentEncoding(have[i].toUtf8()));
        } else if (want[i] != have[i]) {
            return false;
        }
    }
    params = std::move(found);
    return true;
}

RouteMatch invalid()
{
    RouteMatch m;
    m.id = RouteId::invalidLink;
    m.screen = QStringLiteral("InvalidLinkPage");
    return m;
}

} // namespace

std::optional<std::int64_t> readIdParam(const QString &text)
{
    auto v = readBoundedIntParam(text, 1, std::numeric_limits<std::int64_t>::max());
    return v;
}

std::optional<std::int64_t> readBoundedIntParam(const QString &text, std::int64_t min, std::int64_t max)
{
    // The whole text: "$" alone would also let a trailing line feed through.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]{1,19}")));
    // Stops empty text, spaces and a leading "+" before the conversion. "007" passes and reads as
    // 7.
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // Nineteen digits can still exceed the signed 64-bit range: "9999999999999999999" passes the
    // pattern and fails here through ok. Both bounds are inclusive.
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

ParsedLocation parseLocation(const QString &location)
{
    ParsedLocation out;
    QString rest = location;
    // The fragment goes first, so a "?" after the "#" does not start a query.
    if (const auto hash = rest.indexOf(QLatin1Char('#')); hash >= 0)
        rest.truncate(hash);
    const auto qmark = rest.indexOf(QLatin1Char('?'));
    out.path = qmark >= 0 ? rest.left(qmark) : rest;
    if (qmark >= 0) {
        // Split on the raw "&" and the first "=" before decoding, so escaped ones stay in the
        // value: "q=a%26b" gives "a&b", and "q=a=b" gives "a=b". A name without "=" gets an empty
        // value.
        for (const QString &pair : rest.mid(qmark + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const auto eq = pair.indexOf(QLatin1Char('='));
            if (eq < 0)
                out.query.emplace_back(decodeQueryComponent(pair), QString());
            else
                out.query.emplace_back(decodeQueryComponent(pair.left(eq)), decodeQueryComponent(pair.mid(eq + 1)));
        }
    }
    return out;
}

RouteMatch resolveLocation(const QString &location)
{
    const ParsedLocation parsed = parseLocation(location);
    const QueryParams &q = parsed.query;
    for (const RouteDef &def : routeDefs()) {
        QueryParams pathParams;
        if (!matchPattern(QString::fromLatin1(def.pattern), parsed.path, pathParams))
            continue;
        RouteMatch m;
        m.id = def.id;
        m.pattern = QString::fromLatin1(def.pattern);
        m.screen = QString::fromLatin1(def.screen);
        m.branch = def.branch;
        m.parent = def.parent;
        RouteArgs &a = m.args;
        // Two readers, so that a query entry cannot stand in for a path parameter:
        // "/playlists/1/edit?playlistId=2" still means playlist 1.
        auto qv = [&](const char *name) { return queryValue(q, QString::fromLatin1(name)); };
        auto pv = [&](const char *name) { return queryValue(pathParams, QString::fromLatin1(name)); };
        switch (def.id) {
        case RouteId::movieDetail:
        case RouteId::liveGuideChannel:
        case RouteId::seriesDetail:
            // These three routes need an item, so a missing or unreadable key makes the whole link
            // invalid. On "/live" further down the key is optional.
            a.key = keyParam(q);
            if (!a.key)
                return invalid();
            if (def.id == RouteId::seriesDetail) {
                if (auto s = qv("season"))
                    a.season = readBoundedIntParam(*s, 0, std::numeric_limits<std::int64_t>::max());
            }
            if (def.id == RouteId::liveGuideChannel) {
                auto d = qv("day");
                // A day out of range counts as absent and is not clamped: "day=15" gives 0, not
                // 14.
                a.day = d ? int(readBoundedIntParam(*d, -14, 14).value_or(0)) : 0;
            }
            break;
        case RouteId::playlistsAddXtream: a.url = nonBlankQueryValue(q, QStringLiteral("url")); break;
        case RouteId::playlistsAddM3u: a.source = enumParam(q, QStringLiteral("source"), M3uSource::url); break;
        case RouteId::playlistEdit:
        case RouteId::playlistFirstSync:
            // An id below 1, as in "/playlists/0/edit", invalidates the link; the account routes
            // below merely leave a bad id unset.
            a.playlistId = readIdParam(pv("playlistId").value_or(QString()));
            if (!a.playlistId)
                return invalid();
            break;
        case RouteId::account:
        case RouteId::accountCheck:
            if (auto v = qv("playlistId"))
                a.playlistId = readIdParam(*v);
            break;
        case RouteId::parentalUnlock:
            a.purpose = enumParam(q, QStringLiteral("purpose"), PinPurpose::openCategory);
            if (auto v = qv("categoryId"))
                a.categoryId = readIdParam(*v);
            break;
        case RouteId::parentalSetup:
            if (auto v = qv("ticket"))
                a.ticket = readIdParam(*v);
            break;
        case RouteId::categories:
            a.section = parseSection(qv("section").value_or(QString())).value_or(Section::live);
            if (auto v = qv("playlistId"))
                a.playlistId = readIdParam(*v);
            break;
        case RouteId::pairing: a.mode = enumParam(q, QStringLiteral("mode"), LanMode::addPlaylist); break;
        case RouteId::backupLan:
            a.direction = enumParam(q, QStringLiteral("direction"), LanBackupDirection::export_);
            break;
        case RouteId::aboutLegal:
            a.doc = parseEnum<LegalDoc>(pv("doc").value_or(QString())).value_or(LegalDoc::privacy);
            break;
        case RouteId::live:
            a.key = keyParam(q);
            // Only the exact text "1" counts; "true" or a missing entry gives false.
            a.play = qv("play") == QStringLiteral("1");
            [[fallthrough]];
        case RouteId::liveGuide:
        case RouteId::movies:
        case RouteId::series:
            if (auto v = qv("cat"))
                a.cat = CategorySelector::fromWire(*v);
            break;
        case RouteId::search:
            a.q = nonBlankQueryValue(q, QStringLiteral("q"));
            // There is no fallback here: a section that cannot be read stays unset, where
            // categories and favorites use live.
            if (auto v = qv("section"))
                a.searchSection = parseSection(*v);
            break;
        case RouteId::favorites: a.tab = parseSection(qv("tab").value_or(QString())).value_or(Section::live); break;
        default: break;
        }
        return m;
    }
    return invalid();
}

const std::vector<QString> &shellBranchLocations()
{
    // The position here is the branch number and must equal the branch column of routeDefs, as
    // "/live" is 1 in both. AppRouter indexes its stacks with the same numbers.
    static const std::vector<QString> locations = {
        QStringLiteral("/home"),      QStringLiteral("/live"),     QStringLiteral("/movies"),
        QStringLiteral("/series"),    QStringLiteral("/search"),   QStringLiteral("/favorites"),
        QStringLiteral("/playlists"), QStringLiteral("/settings"),
    };
    return locations;
}

// Names and values are escaped, but path goes in as it is and has to be in its final form.
QString buildLocation(const QString &path, const QueryParams &query)
{
    if (query.empty())
        return path;
    QStringList parts;
    for (const auto &[k, v] : query)
        parts << encodeComponent(k) + QLatin1Char('=') + encodeComponent(v);
    return path + QLatin1Char('?') + parts.join(QLatin1Char('&'));
}

QString liveLocation(bool favorites, const std::optional<ItemKey> &key, bool play)
{
    QueryParams q;
    if (favorites)
        q.emplace_back(QStringLiteral("cat"), CategorySelector::favorites().wire());
    if (key)
        q.emplace_back(QStringLiteral("key"), key->text());
    if (play)
        q.emplace_back(QStringLiteral("play"), QStringLiteral("1"));
    return buildLocation(QStringLiteral("/live"), q);
}

QString channelProgrammeLocation(const ItemKey &key, int day)
{
    QueryParams q{{QStringLiteral("key"), key.text()}};
    // resolveLocation reads a missing day as 0, so 0 is not written. A day outside -14 to 14 would
    // also be read back as 0.
    if (day != 0)
        q.emplace_back(QStringLiteral("day"), QString::number(day));
    return buildLocation(QStringLiteral("/live/guide/channel"), q);
}

QString moviesLocation(bool recent)
{
    return recent
               ? buildLocation(QStringLiteral("/movies"), {{QStringLiteral("cat"), CategorySelector::recent().wire()}})
               : QStringLiteral("/movies");
}

QString seriesLocation(bool recent)
{
    return recent
               ? buildLocation(QStringLiteral("/series"), {{QStringLiteral("cat"), CategorySelector::recent().wire()}})
               : QStringLiteral("/series");
}

// The id must be at least 1, or resolveLocation turns the location into the invalid-link page. The
// same holds for playlistEditLocation.
QString firstSyncLocation(std::int64_t playlistId)
{
    return QStringLiteral("/playlists/") + QString::number(playlistId) + QStringLiteral("/first-sync");
}

QString playlistEditLocation(std::int64_t playlistId)
{
    return QStringLiteral("/playlists/") + QString::number(playlistId) + QStringLiteral("/edit");
}

QString accountLocation(std::int64_t playlistId)
{
    return buildLocation(QStringLiteral("/account"), {{QStringLiteral("playlistId"), QString::number(playlistId)}});
}

QString accountCheckRoute(std::int64_t playlistId)
{
    return buildLocation(QStringLiteral("/account/check"),
                         {{QStringLiteral("playlistId"), QString::number(playlistId)}});
}

QString addM3uLocation(M3uSource source)
{
    // url is the fallback for "source" in resolveLocation, so it can be left out; the two have to
    // change together.
    if (source == M3uSource::url)
        return QStringLiteral("/playlists/add/m3u");
    return buildLocation(QStringLiteral("/playlists/add/m3u"), {{QStringLiteral("source"), enumText(source)}});
}

QString addXtreamLocation() { return QStringLiteral("/playlists/add/xtream"); }

QString categoriesLocation() { return QStringLiteral("/categories"); }

std::optional<QString> startupRedirect(const QString &location, bool updateRequired)
{
    if (!updateRequired)
        return std::nullopt;
    const QString path = parseLocation(location).path;
    // The added slash makes a prefix end at a whole segment: "/about/licenses" stays reachable
    // during a required update, while "/helpdesk" would not. The path alone is compared, so a
    // query makes no difference.
    for (const char *allowed : {"/update", "/about", "/help"}) {
        const QString a = QString::fromLatin1(allowed);
        if (path == a || path.startsWith(a + QLatin1Char('/')))
            return std::nullopt;
    }
    return QStringLiteral("/update");
}

} // namespace torvel
