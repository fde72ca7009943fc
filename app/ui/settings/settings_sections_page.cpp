/*
 * Describes the general, playback, guide and storage settings as tables and serves them to QML by
 * section and row index. setScreen picks a table, start watches the settings its rows name, and
 * row joins a row's texts and options with the current value. A changed value raises the revision,
 * which tells QML to read the rows again. choose and toggle go the other way: they check the input
 * against the table and pass it to write, which saves it. The tables live as long as the program,
 * so the page holds plain pointers into them.
 */
#include "ui/settings/settings_sections_page.h"

#include "frame/device_profile.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "ui/kit/kit_rules.h"
#include "ui/kit/theme_rules.h"
#include "ui/kit/ui_services.h"
#include "ui/player/player_overlays.h"
#include "ui/settings/save_setting.h"
#include "ui/settings/settings_kit.h"
#include "ui/settings/settings_labels.h"

#include <algorithm>

namespace torvel {

namespace {

using T = SettingsText;
using K = SettingsRowKind;

// Leaves `from` at its default, unlike the options below that name another source for their label.
SettingsOptionSpec textOption(SettingValue value, SettingsText label)
{
    return {.value = std::move(value), .label = label};
}

// Shared by the audio and subtitle language rows. The stream's own default comes first, then the
// named languages in their table order, with fixed labels because a language's own name doesn't
// change with the interface language.
std::vector<SettingsOptionSpec> streamLanguageOptions()
{
    std::vector<SettingsOptionSpec> options{textOption(QString(), T::streamDefault)};
    for (const QString &code : namedLanguageCodes())
        options.push_back({.value = code, .from = SettingsOptionLabel::fixed, .fixedLabel = languageDisplayName(code)});
    return options;
}

// Shared by the live and the on-demand picture rows, so a mode added here appears in both.
std::vector<SettingsOptionSpec> aspectOptions()
{
    return {textOption(AspectMode::original, T::aspectOriginal), textOption(AspectMode::fit, T::aspectFit),
            textOption(AspectMode::fill, T::aspectFill), textOption(AspectMode::stretch, T::aspectStretch)};
}

SettingsScreenSpec generalScreen()
{
    // The value "system" is the one languageChoiceLabel also reads as the device's language. The
    // interface offers three languages after it, fewer than the stream language rows do.
    std::vector<SettingsOptionSpec> languages{textOption(QStringLiteral("system"), T::deviceLanguage)};
    for (const char *code : {"en", "ar", "fr"}) {
        const QString c = QString::fromLatin1(code);
        languages.push_back({.value = c, .from = SettingsOptionLabel::fixed, .fixedLabel = languageDisplayName(c)});
    }
    return {
        T::generalTitle,
        T::generalSubtitle,
        {
            {QStringLiteral("language"),
             T::languageSection,
             QStringLiteral("translate"),
             brand::coral,
             {{K::choice, QStringLiteral("app-language"), T::appLanguage, T::appLanguageSubtitle,
               &settings::locale.descriptor(), languages, true}}},
            {QStringLiteral("startup"),
             T::startupSection,
             QStringLiteral("rocket"),
             brand::blue,
             {{K::choice,
               QStringLiteral("start-screen"),
               T::startScreen,
               T::startScreenSubtitle,
               &settings::startScreen.descriptor(),
               {textOption(StartScreen::home, T::startHome), textOption(StartScreen::live, T::startLive),
                textOption(StartScreen::movies, T::startMovies), textOption(StartScreen::series, T::startSeries),
                textOption(StartScreen::favorites, T::startFavorites)}},
              {K::toggle, QStringLiteral("clock24h"), T::clock24h, T::clock24hSubtitle,
               &settings::clock24h.descriptor()},
              {K::toggle, QStringLiteral("reduce-motion"), T::reduceMotion, T::reduceMotionSubtitle,
               &settings::reduceMotion.descriptor()}}},
        },
    };
}

SettingsScreenSpec playbackScreen()
{
    // The loop variable is a qint64 because optionLabel looks for that type in the value; an
    // option holding another type would be labelled as 0 seconds.
    std::vector<SettingsOptionSpec> steps;
    for (qint64 seconds : {5, 10, 15, 30, 60})
        steps.push_back({.value = seconds, .from = SettingsOptionLabel::seconds});
    return {
        T::playbackTitle,
        T::playbackSubtitle,
        {
            {QStringLiteral("decoder"),
             T::decoderSection,
             QStringLiteral("bolt"),
             brand::violet,
             // A desktop offers the default and the software decoder.
             {{K::choice,
               QStringLiteral("decoder-mode"),
               T::decoderMode,
               T::decoderModeSubtitle,
               &settings::decoderMode.descriptor(),
               {{.value = DecoderMode::automatic,
                 .from = SettingsOptionLabel::decoder,
                 .subtitle = T::decoderDefaultSubtitle},
                {.value = DecoderMode::software,
                 .from = SettingsOptionLabel::decoder,
                 .subtitle = T::decoderSoftwareSubtitle}},
               true}}},
            {QStringLiteral("subtitles"),
             T::subtitlesSection,
             QStringLiteral("subtitles"),
             brand::coral,
             {{K::choice, QStringLiteral("audio-language"), T::audioLanguage, T::audioLanguageSubtitle,
               &settings::audioLang.descriptor(), streamLanguageOptions()},
              {K::choice, QStringLiteral("subtitle-language"), T::subtitleLanguage, T::subtitleLanguageSubtitle,
               &settings::subLang.descriptor(), streamLanguageOptions()},
              {K::toggle, QStringLiteral("subs-default-on"), T::subsDefaultOn, T::subsDefaultOnSubtitle,
               &settings::subsDefaultOn.descriptor()},
              {K::chips,
               QStringLiteral("subtitle-size"),
               T::subtitleSize,
               std::nullopt,
               &settings::subSize.descriptor(),
               {textOption(SubSize::small, T::sizeSmall), textOption(SubSize::medium, T::sizeMedium),
                textOption(SubSize::large, T::sizeLarge), textOption(SubSize::xlarge, T::sizeExtraLarge)}},
              {K::chips,
               QStringLiteral("subtitle-background"),
               T::subtitleBackground,
               std::nullopt,
               &settings::subBackground.descriptor(),
               {textOption(SubBackground::none, T::backgroundNone),
                textOption(SubBackground::translucent, T::backgroundTranslucent),
                textOption(SubBackground::solid, T::backgroundSolid)}}}},
            {QStringLiteral("playback"),
             T::playbackSection,
             QStringLiteral("speed"),
             brand::blue,
             {{K::choice, QStringLiteral("seek-step"), T::seekStep, T::seekStepSubtitle,
               &settings::seekStepSec.descriptor(), steps},
              {K::toggle, QStringLiteral("autoplay-next"), T::autoplayNext, T::autoplayNextSubtitle,
               &settings::autoplayNext.descriptor()},
              {K::choice,
               QStringLiteral("resume"),
               T::resumePlayback,
               T::resumePlaybackSubtitle,
               &settings::resumeMode.descriptor(),
               {textOption(ResumeMode::ask, T::resumeAsk), textOption(ResumeMode::always, T::resumeAlways),
                textOption(ResumeMode::never, T::resumeNever)}},
              {K::toggle, QStringLiteral("continue-watching"), T::continueWatching, T::continueWatchingSubtitle,
               &settings::continueWatchingOn.descriptor()}}},
            {QStringLiteral("picture"),
             T::pictureSoundSection,
             QStringLiteral("aspectRatio"),
             brand::green,
             {{K::choice, QStringLiteral("live-picture"), T::livePictureSize, T::livePictureSizeSubtitle,
               &settings::aspectLive.descriptor(), aspectOptions()},
              {K::choice, QStringLiteral("vod-picture"), T::vodPictureSize, T::vodPictureSizeSubtitle,
               &settings::aspectVod.descriptor(), aspectOptions()},
              {K::choice,
               QStringLiteral("audio-output"),
               T::audioOutput,
               T::audioOutputSubtitle,
               &settings::audioOutput.descriptor(),
               {textOption(AudioOutput::normal, T::audioNormal), textOption(AudioOutput::stereo, T::audioStereo)}}}},
        },
    };
}

// The TV guide page's settings; its guide sources and mapping link are its own.
SettingsScreenSpec epgScreen()
{
    // Zero is a real choice here, labelled as 0 minutes. As with the seek steps, the values have
    // to be qint64 for their labels to show the number.
    std::vector<SettingsOptionSpec> padding;
    for (qint64 minutes : {0, 1, 2, 5, 10, 15})
        padding.push_back({.value = minutes, .from = SettingsOptionLabel::minutes});
    std::vector<SettingsOptionSpec> refresh;
    for (qint64 hours : {6, 12, 24})
        refresh.push_back({.value = hours, .from = SettingsOptionLabel::hours});
    return {
        T::epgTitle,
        T::epgSubtitle,
        {
            {QStringLiteral("epg-corrections"),
             T::correctionsSection,
             QStringLiteral("clock"),
             brand::violet,
             {{K::toggle, QStringLiteral("epg-override-all"), T::overrideAll, T::overrideAllSubtitle,
               &settings::epgOverrideAll.descriptor()},
              {K::choice, QStringLiteral("catchup-end-pad"), T::catchupPadding, T::catchupPaddingSubtitle,
               &settings::catchupEndPadMin.descriptor(), padding},
              {K::toggle, QStringLiteral("catchup-correct-epochs"), T::fixEpochs, T::fixEpochsSubtitle,
               &settings::catchupCorrectEpochs.descriptor()},
              {K::choice, QStringLiteral("epg-refresh-hours"), T::refreshInterval, T::refreshIntervalSubtitle,
               &settings::epgRefreshHours.descriptor(), refresh}}},
        },
    };
}

// The storage page's one setting; its figures and maintenance rows are its own.
SettingsScreenSpec storageScreen()
{
    // Goes up to 48 hours, while the guide's refresh list ends at 24; the two lists are separate
    // and belong to different settings.
    std::vector<SettingsOptionSpec> refresh;
    for (qint64 hours : {6, 12, 24, 48})
        refresh.push_back({.value = hours, .from = SettingsOptionLabel::hours});
    return {
        T::storageRow,
        T::storageSubtitle,
        {
            {QStringLiteral("storage-catalog"),
             T::catalogSection,
             QStringLiteral("category"),
             brand::blue,
             {{K::choice, QStringLiteral("catalog-refresh-hours"), T::defaultRefreshInterval,
               T::defaultRefreshIntervalSubtitle, &settings::catalogRefreshHoursDefault.descriptor(), refresh}}},
        },
    };
}

// Translates the table's row kind into the enum that QML sees. A new kind needs a case here, or
// its rows would be shown as a choice.
SettingsSectionsPage::RowKind rowKindOf(SettingsRowKind kind)
{
    switch (kind) {
    case SettingsRowKind::choice: return SettingsSectionsPage::RowKind::Choice;
    case SettingsRowKind::toggle: return SettingsSectionsPage::RowKind::Toggle;
    case SettingsRowKind::chips: return SettingsSectionsPage::RowKind::Chips;
    }
    return SettingsSectionsPage::RowKind::Choice;
}

// Builds the label from the source the option names. The number and decoder cases test the type
// held before reading it, because std::get throws on a mismatch: a wrong type shows as 0, or as
// the automatic decoder.
QString optionLabel(const AppLocalizations &l10n, const SettingsOptionSpec &option)
{
    switch (option.from) {
    case SettingsOptionLabel::text: return settingsText(l10n, option.label);
    case SettingsOptionLabel::fixed: return option.fixedLabel;
    case SettingsOptionLabel::seconds:
        return seekStepLabel(l10n, std::holds_alternative<qint64>(option.value) ? std::get<qint64>(option.value) : 0);
    case SettingsOptionLabel::minutes:
        return minutesLabel(l10n, std::holds_alternative<qint64>(option.value) ? std::get<qint64>(option.value) : 0);
    case SettingsOptionLabel::hours:
        return hoursLabel(l10n, std::holds_alternative<qint64>(option.value) ? std::get<qint64>(option.value) : 0);
    case SettingsOptionLabel::decoder:
        return decoderModeLabel(std::holds_alternative<DecoderMode>(option.value) ? std::get<DecoderMode>(option.value)
                                                                                  : DecoderMode::automatic,
                                l10n);
    }
    return {};
}

} // namespace

// The first call builds the four tables, whichever screen is asked for, and later calls return the
// same objects. Pointers to a table, its sections or its rows therefore stay valid, which spec_
// and rowSpec rely on. An unknown name gives null, so callers have to test the result.
const SettingsScreenSpec *settingsScreenTable(const QString &screen)
{
    static const SettingsScreenSpec general = generalScreen();
    static const SettingsScreenSpec playback = playbackScreen();
    static const SettingsScreenSpec epg = epgScreen();
    static const SettingsScreenSpec storage = storageScreen();
    if (screen == QLatin1String("epg"))
        return &epg;
    if (screen == QLatin1String("storage"))
        return &storage;
    if (screen == QLatin1String("general"))
        return &general;
    if (screen == QLatin1String("playback"))
        return &playback;
    return nullptr;
}

// Gives QML a plain value: strings, booleans and 64-bit integers pass as they are, and enums
// become their text. Options and current values both go through here, which lets them be compared
// with each other and lets choose find the option again.
QVariant settingValueForQml(const SettingValue &value)
{
    return std::visit(
        [](const auto &v) -> QVariant {
            using V = std::decay_t<decltype(v)>;
            // Decided for each type at compile time, so a new enum in SettingValue also needs an
            // enumText overload before this compiles.
            if constexpr (std::is_same_v<V, QString> || std::is_same_v<V, bool> || std::is_same_v<V, qint64>)
                return QVariant::fromValue(v);
            else
                return enumText(v);
        },
        value);
}

SettingsSectionsPage::SettingsSectionsPage(QObject *parent) : ScreenPage(parent) {}

// Disposes here because the members, the watches among them, still exist while this body runs; by
// the time the base's destructor runs they are gone.
SettingsSectionsPage::~SettingsSectionsPage() { dispose(); }

// Must come before start, which returns at once without a table. An unknown name leaves spec_
// null, and the page then has no sections. The watches aren't made here, and setting the same name
// again does nothing.
void SettingsSectionsPage::setScreen(const QString &screen)
{
    if (screen == screen_)
        return;
    screen_ = screen;
    spec_ = settingsScreenTable(screen);
    emit structureChanged();
}

int SettingsSectionsPage::sectionCount() const { return spec_ ? int(spec_->sections.size()) : 0; }

// Makes one watch for each different setting in the table, then tells QML to read the rows again.
// Without a table it does nothing, not even a revision change.
void SettingsSectionsPage::start()
{
    if (!spec_)
        return;
    tv_ = *container()->read(formFactorProvider()) == FormFactor::tv;
    if (tv_)
        emit structureChanged();
    for (const SettingsSectionSpec &section : spec_->sections) {
        for (const SettingsRowSpec &row : section.rows) {
            const SettingDescriptor *descriptor = row.descriptor;
            // Skips rows without a setting and settings already watched. Descriptors are compared
            // by address, so two rows share a watch when they point to the same descriptor.
            if (!descriptor ||
                std::any_of(watches_.begin(), watches_.end(), [&](const auto &w) { return w.first == descriptor; }))
                continue;
            std::shared_ptr<SettingWatch> watch;
            // A setting whose watch can't be made is left out and the others go on. Its row still
            // shows a value, because valueOf then asks settingValueFor, but it gets no change
            // signal of its own.
            try {
                watch = container()->read(settingStreamProvider(*descriptor));
            } catch (const std::exception &) {
                continue;
            }
            // The connection belongs to the page's scope. The handler ignores which setting
            // changed: it raises one revision for the whole page, and the rows fetch their values
            // through valueOf.
            scope().own(QObject::connect(watch.get(), &SettingWatch::valueChanged, this, [this] {
                ++revision_;
                emit revisionChanged();
            }));
            // Keeping the shared pointer holds the watch for as long as the page does; the
            // descriptor beside it is the key valueOf searches by.
            watches_.emplace_back(descriptor, std::move(watch));
        }
    }
    // Rows may have been read before the watches existed, so one more revision makes them read
    // again now.
    ++revision_;
    emit revisionChanged();
}

// The bounds check for the row functions below. The casts to int keep a negative index from
// turning into a huge unsigned one. On the general screen, section 1 has three rows: row 2 is
// "reduce-motion" and row 3 gives null.
const SettingsRowSpec *SettingsSectionsPage::rowSpec(int section, int row) const
{
    if (!spec_ || section < 0 || section >= int(spec_->sections.size()))
        return nullptr;
    const auto &rows = spec_->sections[size_t(section)].rows;
    return row < 0 || row >= int(rows.size()) ? nullptr : &rows[size_t(row)];
}

// Looks in three places, in this order: the setting's watch, the container's value, and the
// descriptor's default when there is no container yet. Rows can thus be read before start has run.
// A bad index or a row without a setting gives a default-made value.
SettingValue SettingsSectionsPage::valueOf(int section, int row) const
{
    const SettingsRowSpec *spec = rowSpec(section, row);
    if (!spec || !spec->descriptor)
        return {};
    for (const auto &[descriptor, watch] : watches_) {
        if (descriptor == spec->descriptor)
            return watch->value();
    }
    return container() ? settingValueFor(*container(), *spec->descriptor) : spec->descriptor->defaultValue;
}

// Finds the table by the name passed in and not through spec_, so the titles don't depend on
// setScreen having run. An unknown name gives an empty view.
SettingsPageView SettingsSectionsPage::page(const QString &screen, L10nTexts *texts)
{
    const SettingsScreenSpec *spec = settingsScreenTable(screen);
    if (!spec)
        return {};
    const AppLocalizations &l10n = localizationsOf(texts);
    return {settingsText(l10n, spec->title), settingsText(l10n, spec->subtitle)};
}

// Does its own bounds check, as rowSpec needs a row too. An index out of range gives an empty view
// with no rows.
SettingsSectionView SettingsSectionsPage::section(int section, L10nTexts *texts) const
{
    if (!spec_ || section < 0 || section >= int(spec_->sections.size()))
        return {};
    const SettingsSectionSpec &s = spec_->sections[size_t(section)];
    return {s.key, settingsText(localizationsOf(texts), s.title), s.icon, s.accent, int(s.rows.size())};
}

// Builds the view anew on each call, so a language or value change shows as soon as QML calls
// again. The unnamed last argument isn't read; passing the revision there makes a binding depend
// on it.
SettingsRowView SettingsSectionsPage::row(int section, int row, L10nTexts *texts, int) const
{
    const SettingsRowSpec *spec = rowSpec(section, row);
    if (!spec)
        return {};
    const AppLocalizations &l10n = localizationsOf(texts);
    SettingsRowView view{.kind = rowKindOf(spec->kind),
                         .key = spec->key,
                         .title = settingsText(l10n, spec->title),
                         .subtitle = spec->subtitle ? settingsText(l10n, *spec->subtitle) : QString(),
                         .options = {},
                         .value = settingValueForQml(valueOf(section, row))};
    // Options keep the table's order. Their values are converted as the row's current value was,
    // so the one in use can be found by comparing.
    for (const SettingsOptionSpec &option : spec->options)
        view.options.push_back(QVariant::fromValue(
            SettingsChoiceOption{settingValueForQml(option.value), optionLabel(l10n, option),
                                 option.subtitle ? settingsText(l10n, *option.subtitle) : QString()}));
    return view;
}

// The table marks which row may take the focus, and the caller says whether the page opens
// focused; both must hold.
bool SettingsSectionsPage::autofocusAt(int section, int row, bool opensFocused) const
{
    const SettingsRowSpec *spec = rowSpec(section, row);
    return spec && spec->autofocusOnTv && opensFocused;
}

// Saves the option's typed value, not what QML sent. For the decoder, QML hands back a text, the
// loop finds the option with the same text, and write receives DecoderMode::software. A value that
// matches no option saves nothing, so a setting can't get a value its row doesn't list.
void SettingsSectionsPage::choose(int section, int row, const QVariant &value)
{
    const SettingsRowSpec *spec = rowSpec(section, row);
    if (!spec)
        return;
    for (const SettingsOptionSpec &option : spec->options) {
        if (ChoiceValue{settingValueForQml(option.value)} == ChoiceValue{value}) {
            write(*spec, option.value);
            return;
        }
    }
}

// The kind is checked so that a boolean never reaches the setting of a choice or chips row. Unlike
// choose, it needs no options, because a toggle row lists none.
void SettingsSectionsPage::toggle(int section, int row, bool value)
{
    if (const SettingsRowSpec *spec = rowSpec(section, row); spec && spec->kind == SettingsRowKind::toggle)
        write(*spec, SettingValue(value));
}

// The one way from this page to saveSetting, for choose and toggle alike. It does nothing before
// the page has a container or once its scope is disposed. The revision isn't raised here: the row
// shows the new value when the setting's watch reports it.
void SettingsSectionsPage::write(const SettingsRowSpec &row, SettingValue value)
{
    if (!container() || !row.descriptor || scope().disposed())
        return;
    saveSetting(*container(), *row.descriptor, std::move(value), scope().token(), AppLocalizations::of(this));
}

} // namespace torvel
