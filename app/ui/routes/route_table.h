#pragma once
// The table of every location of the application: how each path and query
// parameter is read, which screen it shows and what it hands to the screen.
// Parameters are read leniently: a bad optional parameter becomes its
// default or none; a bad required one shows the invalid-link page.

#include "data/category_selector.h"
#include "data/item_key.h"
#include "ui/routes/route_params.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace torvel {

using QueryParams = std::vector<std::pair<QString, QString>>;

enum class RouteId {
    startup,
    welcome,
    movieDetail,
    seriesDetail,
    playlistsAdd,
    playlistsAddXtream,
    playlistsAddM3u,
    playlistEdit,
    playlistFirstSync,
    account,
    accountCheck,
    parentalUnlock,
    categories,
    help,
    helpDevice,
    pairing,
    backupLan,
    about,
    aboutLicenses,
    aboutWhatsNew,
    aboutLegal,
    player,
    update,
    // Routes of the navigation shell's branches.
    home,
    homeContinue,
    live,
    liveGuide,
    liveGuideChannel,
    movies,
    series,
    search,
    favorites,
    playlists,
    settings,
    settingsGeneral,
    settingsPlayback,
    settingsEpg,
    settingsEpgMapping,
    settingsStorage,
    settingsParental,
    settingsBackup,
    parentalSetup,
    invalidLink,
};

// What a location hands to its screen. Only the members of the matched
// route are meaningful; the others keep their defaults.
struct RouteArgs {
    std::optional<ItemKey> key;
    std::optional<std::int64_t> season;
    std::optional<QString> url;
    M3uSource source = M3uSource::url;
    std::optional<std::int64_t> playlistId;
    PinPurpose purpose = PinPurpose::openCategory;
    std::optional<std::int64_t> categoryId;
    Section section = Section::live;      // "/categories"
    std::optional<Section> searchSection; // "/search"
    LanMode mode = LanMode::addPlaylist;
    LanBackupDirection direction = LanBackupDirection::export_;
    LegalDoc doc = LegalDoc::privacy;
    std::optional<CategorySelector> cat;
    bool play = false;
    int day = 0;
    std::optional<QString> q;
    Section tab = Section::live;        // "/favorites"
    std::optional<std::int64_t> ticket; // "/parental/setup"
    bool operator==(const RouteArgs &) const = default;
};

struct RouteMatch {
    RouteId id = RouteId::invalidLink;
    QString pattern;                       // the route's path as written in the table
    QString screen;                        // the screen it shows
    int branch = -1;                       // shell branch 0..7, -1 for a top-level route
    RouteId parent = RouteId::invalidLink; // the enclosing route of a child, invalidLink for none
    RouteArgs args;
};

struct ParsedLocation {
    QString path;
    QueryParams query; // decoded, in order
};

ParsedLocation parseLocation(const QString &location);

// Resolves a location; an unknown path, or a bad required parameter, gives
// the invalid-link route. A stored item key that fails for a reason other
// than its format is raised.
RouteMatch resolveLocation(const QString &location);

// The routes the shell's branches start at: "/home", "/live", "/movies",
// "/series", "/search", "/favorites", "/playlists", "/settings".
const std::vector<QString> &shellBranchLocations();

// Parameter readers (exposed for the screens that read their own queries).
std::optional<std::int64_t> readIdParam(const QString &text);
std::optional<std::int64_t> readBoundedIntParam(const QString &text, std::int64_t min, std::int64_t max);

// Location builders.
QString buildLocation(const QString &path, const QueryParams &query = {});
QString liveLocation(bool favorites = false, const std::optional<ItemKey> &key = std::nullopt, bool play = false);
// "/live/guide/channel" with the key, and the day only when it is not 0.
QString channelProgrammeLocation(const ItemKey &key, int day = 0);
QString moviesLocation(bool recent = false);
QString seriesLocation(bool recent = false);
QString firstSyncLocation(std::int64_t playlistId);
// "/playlists/<id>/edit".
QString playlistEditLocation(std::int64_t playlistId);
// "/account?playlistId=<id>": the account page of one playlist.
QString accountLocation(std::int64_t playlistId);
// "/account/check?playlistId=<id>": the connection check of one playlist.
QString accountCheckRoute(std::int64_t playlistId);
QString addM3uLocation(M3uSource source = M3uSource::url);
QString addXtreamLocation();
// "/categories" without query parameters: the category management page.
QString categoriesLocation();

// "/update" when an update is required and the path is not "/update",
// "/about" or "/help" or below them; none otherwise.
std::optional<QString> startupRedirect(const QString &location, bool updateRequired);

} // namespace torvel
