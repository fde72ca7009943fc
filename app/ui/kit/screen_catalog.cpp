/*
 * Turns the screen names of the route table into addresses of QML files that the engine can load.
 * A lookup goes from the name through one constant table to a relative path, then asks whether the
 * resource exists and whether a test has hidden the screen. A miss at either step ends at the
 * placeholder page, so sourceFor has an address for any name. The list of hidden screens is the
 * one state here that changes at run time, and it has no lock.
 */
#include "ui/kit/screen_catalog.h"

#include "frame/log.h"
#include "ui/kit/kit_texts.h"

#include <QFile>

#include <utility>

namespace torvel {

namespace {

// Both members point at string literals, so the table is built at compile time and nothing in it
// needs freeing.
struct ScreenFile {
    const char *screen;
    const char *file;
};

// One row per screen of the route table, in the folder of the area that
// builds it.
constexpr ScreenFile kScreenFiles[] = {
    {"StartupScreen", "ui/startup/StartupScreen.qml"},
    {"InvalidLinkPage", "ui/shell/InvalidLinkScreen.qml"},
    {"HomeScreen", "ui/home/HomeScreen.qml"},
    {"SearchScreen", "ui/search/SearchScreen.qml"},
    {"PlayerScreen", "ui/player/PlayerScreen.qml"},
    {"LiveEntryGate", "ui/live/LiveEntryGateScreen.qml"},
    {"LiveTvScreen", "ui/live/LiveScreen.qml"},
    {"TvGuideScreen", "ui/live/TvGuideScreen.qml"},
    {"ChannelProgrammeScreen", "ui/live/ChannelProgrammeScreen.qml"},
    {"MovieDetailsScreen", "ui/library/MovieDetailsScreen.qml"},
    {"SeriesDetailsScreen", "ui/library/SeriesDetailsScreen.qml"},
    {"MoviesScreen", "ui/library/MoviesScreen.qml"},
    {"SeriesScreen", "ui/library/SeriesScreen.qml"},
    {"FavoritesScreen", "ui/library/FavoritesScreen.qml"},
    {"ContinueWatchingScreen", "ui/library/ContinueWatchingScreen.qml"},
    {"WelcomeScreen", "ui/playlists/WelcomeScreen.qml"},
    {"AddPlaylistScreen", "ui/playlists/AddPlaylistScreen.qml"},
    {"PlaylistFormScreen", "ui/playlists/PlaylistFormScreen.qml"},
    {"PlaylistDetailsScreen", "ui/playlists/PlaylistDetailsScreen.qml"},
    {"ConnectionCheckScreen", "ui/playlists/ConnectionCheckScreen.qml"},
    {"PlaylistsScreen", "ui/playlists/PlaylistsScreen.qml"},
    {"PinScreen", "ui/settings/PinScreen.qml"},
    {"ManageCategoriesScreen", "ui/settings/ManageCategoriesScreen.qml"},
    {"SettingsScreen", "ui/settings/SettingsScreen.qml"},
    {"GeneralSettingsScreen", "ui/settings/GeneralSettingsScreen.qml"},
    {"PlaybackSettingsScreen", "ui/settings/PlaybackSettingsScreen.qml"},
    {"EpgSettingsScreen", "ui/settings/EpgSettingsScreen.qml"},
    {"EpgMappingScreen", "ui/settings/EpgMappingScreen.qml"},
    {"StorageSettingsScreen", "ui/settings/StorageSettingsScreen.qml"},
    {"ParentalSettingsScreen", "ui/settings/ParentalSettingsScreen.qml"},
    {"BackupSettingsScreen", "ui/backup/BackupSettingsScreen.qml"},
    {"HelpScreen", "ui/help/HelpScreen.qml"},
    {"DeviceInfoScreen", "ui/help/DeviceInfoScreen.qml"},
    {"AboutScreen", "ui/help/AboutScreen.qml"},
    {"LicensesScreen", "ui/help/LicensesScreen.qml"},
    {"WhatsNewScreen", "ui/help/WhatsNewScreen.qml"},
    {"LegalPage", "ui/help/LegalScreen.qml"},
    {"UpdateScreen", "ui/update/UpdateScreen.qml"},
    {"PairingScreen", "ui/lan/PairingScreen.qml"},
    {"LanBackupScreen", "ui/lan/LanBackupScreen.qml"},
    {"PinSetupScreen", "ui/settings/PinSetupScreen.qml"},
};

// The leading colon is the form QFile reads. sourceFor puts "qrc" before it for the engine, so
// ui/home/HomeScreen.qml is checked as :/Torvel/ui/home/HomeScreen.qml and loaded as
// qrc:/Torvel/ui/home/HomeScreen.qml.
QString resourcePath(const QString &file) { return QStringLiteral(":/Torvel/") + file; }

// The screens a test has made count as unbuilt.
QStringList &unbuiltScreens()
{
    // A list rather than a set: a screen hidden by two guards is in it twice, and stays hidden
    // until both have ended.
    static QStringList screens;
    return screens;
}

bool screenFileShipped(const QString &screen, const QString &file)
{
    return !unbuiltScreens().contains(screen) && QFile::exists(resourcePath(file));
}

} // namespace

namespace screens {

std::optional<QString> fileOf(const QString &screen)
{
    // The match is exact, case included, and the first row wins, so a second row with the same
    // name would never be reached.
    for (const auto &row : kScreenFiles) {
        if (screen == QLatin1String(row.screen))
            return QString::fromLatin1(row.file);
    }
    return std::nullopt;
}

QStringList names()
{
    QStringList out;
    for (const auto &row : kScreenFiles)
        out << QString::fromLatin1(row.screen);
    return out;
}

bool isBuilt(const QString &screen)
{
    // An unknown name is simply not built; unlike sourceFor, this writes no log line.
    const auto file = fileOf(screen);
    return file && screenFileShipped(screen, *file);
}

QUrl placeholderSource() { return QUrl(QStringLiteral("qrc:/Torvel/ui/kit/PlaceholderScreen.qml")); }

QUrl sourceFor(const QString &screen)
{
    const auto file = fileOf(screen);
    if (!file) {
        // A name without a row means the route table and this table disagree, so it is logged. A
        // known screen whose file is absent goes to the placeholder silently.
        logLine(QStringLiteral("ui: no screen named ") + screen);
        return placeholderSource();
    }
    if (!screenFileShipped(screen, *file))
        return placeholderSource();
    return QUrl(QStringLiteral("qrc") + resourcePath(*file));
}

ScopedUnbuiltScreen::ScopedUnbuiltScreen(QString screen) : screen_(std::move(screen))
{
    // The name is not checked against the table; hiding an unknown one changes nothing, because
    // fileOf already finds no file for it.
    unbuiltScreens().append(screen_);
}

// Takes out one entry only, so that an outer guard for the same screen keeps its own.
ScopedUnbuiltScreen::~ScopedUnbuiltScreen() { unbuiltScreens().removeOne(screen_); }

} // namespace screens

QString ScreenCatalog::notBuiltText(L10nTexts *texts) const
{
    // Without texts the answer is an empty string.
    if (!texts)
        return {};
    return kitText(texts->localizations(), KitText::comingSoon);
}

QString ScreenCatalog::backText(L10nTexts *texts) const
{
    if (!texts)
        return {};
    return kitText(texts->localizations(), KitText::back);
}

} // namespace torvel
