/*
 * Builds the settings start page from a fixed table of sections and rows, which the view addresses
 * by index. start() attaches the live sources behind the subtitles: three settings, the storage
 * figure and the count of guide sources. When one of them changes, bump() raises a revision and
 * row() composes the texts afresh from the current values. Playlists take their own path, from
 * playlists_ through playlistsChanged to the option rows. A source that cannot be read leaves its
 * row with a default, a fallback text or an empty subtitle, and the page still works.
 */
#include "ui/settings/settings_home_page.h"

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "data/epg_dao.h"
#include "frame/device_profile.h"
#include "frame/l10n/l10n.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "sources/all_playlists.h"
#include "ui/kit/theme_rules.h"
#include "ui/kit/ui_services.h"
#include "ui/player/player_overlays.h"
#include "ui/playlists/playlist_options_rows.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"
#include "ui/settings/settings_labels.h"
#include "ui/settings/settings_rules.h"
#include "ui/settings/settings_texts.h"

#include <QCoroTask>

namespace torvel {

namespace {

// What a row's subtitle says.
enum class HomeSummary { general, playback, guideSources, storage, fixed };

// The subtitle field is read for fixed rows and as the fallback of the storage row. The general,
// playback and guideSources rows compose theirs, so the T::cancel they carry is a filler that is
// not shown.
struct HomeRow {
    const char *key;
    const char *icon;
    QColor accent;
    SettingsText title;
    HomeSummary summary;
    SettingsText subtitle; // the fixed summary
    const char *location;
};

// A section with playlistOptions set has no rows in the table; its content comes from
// PlaylistOptionsRows.
struct HomeSection {
    const char *key;
    const char *icon;
    QColor accent;
    SettingsText title;
    std::vector<HomeRow> rows;
    bool playlistOptions = false;
};

using T = SettingsText;
using S = HomeSummary;

const std::vector<HomeSection> &homeSections()
{
    // The order here is the order of the indexes used by section(), row() and open(): 0 is
    // preferences, 1 privacy, 2 playlist options and 3 help. The table is constant and lives until
    // the program ends, so pointers into it stay valid.
    static const std::vector<HomeSection> sections{
        {"preferences",
         "tune",
         brand::coral,
         T::preferencesSection,
         {{"general", "tune", brand::coral, T::generalRow, S::general, T::cancel, "/settings/general"},
          {"playback", "playCircle", brand::violet, T::playbackRow, S::playback, T::cancel, "/settings/playback"},
          {"tv-guide", "liveTv", brand::blue, T::tvGuideRow, S::guideSources, T::cancel, "/settings/epg"},
          {"storage", "storage", brand::green, T::storageRow, S::storage, T::storageFallback, "/settings/storage"}}},
        {"privacy",
         "shield",
         brand::violet,
         T::privacySection,
         {{"parental", "lock", brand::coral, T::parentalRow, S::fixed, T::parentalSummary, "/settings/parental"},
          {"backup", "sync", brand::violet, T::backupRow, S::fixed, T::backupSummary, "/settings/backup"},
          {"category-order", "category", brand::blue, T::categoryOrderRow, S::fixed, T::categoryOrderSummary,
           "/categories"}}},
        {"playlist-options", "playlistPlay", brand::green, T::playlistOptionsSection, {}, true},
        {"help",
         "supportAgent",
         brand::blue,
         T::helpSection,
         {{"help", "help", brand::green, T::helpRow, S::fixed, T::helpSummary, "/help"},
          {"about", "info", brand::coral, T::aboutRow, S::fixed, T::aboutSummary, "/about"}}},
    };
    return sections;
}

const HomeRow *homeRowAt(int section, int row)
{
    const auto &sections = homeSections();
    // Null stands for any index outside the table. Section 2 has no rows, so even its row 0 gives
    // null, and callers must check.
    if (section < 0 || section >= int(sections.size()))
        return nullptr;
    const auto &rows = sections[size_t(section)].rows;
    return row < 0 || row >= int(rows.size()) ? nullptr : &rows[size_t(row)];
}

// Counts the guide sources once; none when the read fails.
QCoro::Task<std::optional<qint64>> countGuideSourcesFlow(std::shared_ptr<GuideSourcesQuery> query)
{
    try {
        // The query is held by the coroutine's own shared pointer, so it outlasts the read even if
        // the page goes first.
        auto read = (*query)();
        const std::vector<EpgSourceState> sources = co_await read;
        co_return qint64(sources.size());
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace

SettingsHomePage::SettingsHomePage(QObject *parent) : ScreenPage(parent), optionRows_(new PlaylistOptionsRows(this))
{
    optionRows_->setRetry([this] { retryPlaylists(); });
    // Connected before start() begins the watch, so the first playlistsChanged already reaches the
    // option rows.
    connect(this, &SettingsHomePage::playlistsChanged, this, &SettingsHomePage::handPlaylistsOver);
}

SettingsHomePage::~SettingsHomePage()
{
    // The callbacks given to playlists_ capture this page, so it is released first, before the
    // rest is taken down.
    playlists_.release();
    dispose();
}

int SettingsHomePage::sectionCount() const { return int(homeSections().size()); }

void SettingsHomePage::start()
{
    tv_ = *container()->read(formFactorProvider()) == FormFactor::tv;
    router_ = container()->read(appRouterProvider());
    optionRows_->setRouter(router_);
    for (const SettingDescriptor *descriptor :
         {&settings::locale.descriptor(), &settings::startScreen.descriptor(), &settings::decoderMode.descriptor()}) {
        // Each setting has its own try, so one stream that cannot be read does not stop the others
        // from being followed.
        try {
            std::shared_ptr<SettingWatch> watch = container()->read(settingStreamProvider(*descriptor));
            scope().own(QObject::connect(watch.get(), &SettingWatch::valueChanged, this, [this] { bump(); }));
            // The page holds a share of the watch, so the object it is connected to stays alive
            // with it.
            watches_.push_back(std::move(watch));
        } catch (const std::exception &) {}
    }
    try {
        storageUsage_ = container()->read(storageUsageProvider());
        scope().own(QObject::connect(storageUsage_.get(), &SharedFigureBase::changed, this, [this] { bump(); }));
        // Asked for after the connection is made, so a figure announced during this call is not
        // missed.
        storageUsage_->ensureLoaded();
    } catch (const std::exception &) {}
    // Announced once the form factor and the router are in place, so whoever reacts finds both
    // set.
    emit readyChanged();
    bump();
    watchPlaylists();
    try {
        guideSourcesQuery_ = container()->read(guideSourcesProvider());
        // A source added or pruned is counted again.
        if (std::shared_ptr<CatalogDatabase> db = container()->read(catalogDatabaseProvider()))
            scope().own(QObject::connect(db.get(), &CatalogDatabase::tablesUpdated, this, [this](TableSet tables) {
                // The signal reports changes of any table; the count is repeated only when the
                // guide sources are among them.
                if (tables.contains(TableId::epgSources))
                    countGuideSources();
            }));
    } catch (const std::exception &) {
        // Two reads can end here. If the query itself failed there is nothing to count. If only
        // the database failed, the query is already set, and one count is still made below,
        // without later updates.
        if (!guideSourcesQuery_)
            return;
    }
    countGuideSources();
}

void SettingsHomePage::countGuideSources()
{
    if (!guideSourcesQuery_ || scope().disposed())
        return;
    // The latest count wins.
    scope().run(1, countGuideSourcesFlow(guideSourcesQuery_), [this](std::optional<qint64> count) {
        // A failed read arrives as no value and keeps the last count: with 3 shown, an error
        // leaves 3. An equal count causes no refresh either.
        if (count && count != guideSources_) {
            guideSources_ = count;
            bump();
        }
    });
}

void SettingsHomePage::bump()
{
    // The number itself means nothing; its change is what tells a binding that reads the revision
    // to evaluate again.
    ++revision_;
    emit revisionChanged();
}

QString SettingsHomePage::title(L10nTexts *texts) { return settingsText(localizationsOf(texts), T::homeTitle); }

QString SettingsHomePage::subtitle(L10nTexts *texts) { return settingsText(localizationsOf(texts), T::homeSubtitle); }

SettingsHomeSectionView SettingsHomePage::section(int section, L10nTexts *texts) const
{
    const auto &sections = homeSections();
    // An index outside the table gives an empty view, not an error.
    if (section < 0 || section >= int(sections.size()))
        return {};
    const HomeSection &s = sections[size_t(section)];
    return {QString::fromLatin1(s.key),
            QString::fromLatin1(s.icon),
            s.accent,
            settingsText(localizationsOf(texts), s.title),
            int(s.rows.size()),
            s.playlistOptions};
}

SettingsHomeRowView SettingsHomePage::row(int section, int row, L10nTexts *texts, int) const
{
    const HomeRow *r = homeRowAt(section, row);
    if (!r)
        return {};
    const AppLocalizations &l10n = localizationsOf(texts);
    // Before the page has a container the setting's default stands in, so a row can be described
    // at any time.
    const auto value = [&](const SettingDescriptor &descriptor) {
        return container() ? settingValueFor(*container(), descriptor, settingStreamProvider(descriptor))
                           : descriptor.defaultValue;
    };
    QString subtitle;
    switch (r->summary) {
    case HomeSummary::general: {
        // The value is a variant. Should it hold another type than expected, the label is made
        // from an empty string for the language and from the home screen for the start screen,
        // because std::get would throw.
        const SettingValue locale = value(settings::locale);
        const SettingValue start = value(settings::startScreen);
        subtitle = settingsText(
            l10n, T::generalSummary,
            languageChoiceLabel(l10n, std::holds_alternative<QString>(locale) ? std::get<QString>(locale) : QString()),
            startScreenLabel(l10n, std::holds_alternative<StartScreen>(start) ? std::get<StartScreen>(start)
                                                                              : StartScreen::home));
        break;
    }
    case HomeSummary::playback: {
        // Handled like the settings above, with the automatic decoder mode as the replacement for
        // an unexpected type.
        const SettingValue mode = value(settings::decoderMode);
        subtitle = settingsText(l10n, T::playbackSummary,
                                decoderModeLabel(std::holds_alternative<DecoderMode>(mode) ? std::get<DecoderMode>(mode)
                                                                                           : DecoderMode::automatic,
                                                 l10n));
        break;
    }
    case HomeSummary::guideSources:
        // Until a first count has succeeded the subtitle stays empty, so the row does not claim
        // zero sources.
        if (guideSources_)
            subtitle = guideSourcesLabel(l10n, *guideSources_);
        break;
    case HomeSummary::storage:
        // The pointer is null when the figure could not be read in start(), and the value is
        // missing until it has loaded; both cases end in the fallback text below.
        if (storageUsage_ && storageUsage_->value()) {
            subtitle = settingsText(l10n, T::storageUsed,
                                    formatStorageSize(l10n.language(), storageUsage_->value()->totalBytes()));
            break;
        }
        subtitle = settingsText(l10n, r->subtitle);
        break;
    case HomeSummary::fixed: subtitle = settingsText(l10n, r->subtitle); break;
    }
    return {QString::fromLatin1(r->key), QString::fromLatin1(r->icon), r->accent, settingsText(l10n, r->title),
            subtitle};
}

bool SettingsHomePage::autofocusAt(int section, int row, bool opensFocused) const
{
    const HomeRow *r = homeRowAt(section, row);
    // The row is found by its key and not by its position, so reordering the table does not move
    // the focus to another row.
    return opensFocused && r && QLatin1String(r->key) == "general";
}

// The unnamed state argument is ignored and the current state is read directly; passing it lets a
// binding depend on the state. After a failed load, section 2 with the playlist options answers
// true and section 0 false; in the other states it is section 0.
bool SettingsHomePage::sectionTakesFocus(int section, PlaylistsState, bool opensFocused) const
{
    if (!opensFocused)
        return false;
    const auto &sections = homeSections();
    if (playlistsState() == PlaylistsState::failed) {
        return section >= 0 && section < int(sections.size()) && sections[size_t(section)].playlistOptions;
    }
    return section == 0;
}

void SettingsHomePage::open(int section, int row)
{
    const HomeRow *r = homeRowAt(section, row);
    if (!r || scope().disposed())
        return;
    // The page holds the router weakly; when the router has gone, the press does nothing.
    if (auto router = router_.lock())
        router->pushLocation(QString::fromLatin1(r->location));
}

void SettingsHomePage::watchPlaylists()
{
    playlists_.watch(*container(), this, [this] { emit playlistsChanged(); });
}

SettingsHomePage::PlaylistsState SettingsHomePage::playlistsState() const
{
    switch (playlists_.state()) {
    case AllPlaylists::State::loading: return PlaylistsState::loading;
    case AllPlaylists::State::ready: return PlaylistsState::ready;
    case AllPlaylists::State::failed: return PlaylistsState::failed;
    }
    // Reached only for a value outside the enum, since the three states above all return.
    return PlaylistsState::failed;
}

int SettingsHomePage::playlistCount() const { return int(playlists_.playlists().size()); }

QList<Playlist> SettingsHomePage::playlists() const { return playlists_.playlists(); }

void SettingsHomePage::handPlaylistsOver()
{
    // Passes on the state together with the list, whatever the state is, so the option rows are
    // told about loading and failure as well as about playlists.
    const PlaylistsState state = playlistsState();
    optionRows_->setPlaylists(state == PlaylistsState::ready    ? PlaylistOptionsRows::State::ready
                              : state == PlaylistsState::failed ? PlaylistOptionsRows::State::failed
                                                                : PlaylistOptionsRows::State::loading,
                              playlists());
}

PlaylistOptionsRows *SettingsHomePage::playlistOptions(L10nTexts *texts)
{
    // The page has a single rows object, so asking with other texts changes the language of the
    // object already handed out.
    optionRows_->setLanguage(localizationsOf(texts));
    return optionRows_;
}

void SettingsHomePage::retryPlaylists()
{
    // The option rows hold this as their retry callback, and it may be called when the page has no
    // container or has been disposed.
    if (!container() || scope().disposed())
        return;
    playlists_.retry(*container(), this, [this] { emit playlistsChanged(); });
}

bool SettingsHomePage::twoColumns(qreal width) { return settingsHomeTwoColumns(width); }

// The split depends on the number of sections alone, four in this table, and not on how many rows
// they have.
int SettingsHomePage::firstColumnCount() const { return settingsHomeFirstColumnCount(sectionCount()); }

} // namespace torvel
