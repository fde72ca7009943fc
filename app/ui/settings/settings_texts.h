/*
 * Gives the settings screens typed ids for their texts and one call that turns an id into a
 * string. A caller picks a language, for instance with settingsLanguageOf(), and passes it with a
 * SettingsText to settingsText(), which hands both to the shared catalogue lookup.
 */
#pragma once
// The texts of the settings screens: the settings home, General, Playback,
// their controls and the failed-save message.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"

#include <QString>

namespace torvel {

// The specs of the settings tables hold these ids rather than finished strings, so one table
// serves several languages and the words are looked up when a view is built.
enum class SettingsText {
    couldNotSave,
    // Also the default title and label of the table specs, so an entry that leaves its title out
    // still compiles and carries this id.
    cancel,
    homeTitle,
    homeSubtitle,
    preferencesSection,
    generalRow,
    generalSummary,
    playbackRow,
    playbackSummary,
    tvGuideRow,
    noGuideSources,
    oneGuideSource,
    twoGuideSources,
    fewGuideSources,
    manyGuideSources,
    otherGuideSources,
    storageRow,
    storageUsed,
    storageFallback,
    privacySection,
    parentalRow,
    parentalSummary,
    backupRow,
    backupSummary,
    categoryOrderRow,
    categoryOrderSummary,
    playlistOptionsSection,
    helpSection,
    helpRow,
    helpSummary,
    aboutRow,
    aboutSummary,
    generalTitle,
    generalSubtitle,
    languageSection,
    appLanguage,
    appLanguageSubtitle,
    deviceLanguage,
    startupSection,
    startScreen,
    startScreenSubtitle,
    startHome,
    startLive,
    startMovies,
    startSeries,
    startFavorites,
    clock24h,
    clock24hSubtitle,
    reduceMotion,
    reduceMotionSubtitle,
    playbackTitle,
    playbackSubtitle,
    decoderSection,
    decoderMode,
    decoderModeSubtitle,
    decoderDefaultSubtitle,
    decoderPerformanceSubtitle,
    decoderSoftwareSubtitle,
    subtitlesSection,
    audioLanguage,
    audioLanguageSubtitle,
    subtitleLanguage,
    subtitleLanguageSubtitle,
    streamDefault,
    subsDefaultOn,
    subsDefaultOnSubtitle,
    subtitleSize,
    sizeSmall,
    sizeMedium,
    sizeLarge,
    sizeExtraLarge,
    subtitleBackground,
    backgroundNone,
    backgroundTranslucent,
    backgroundSolid,
    playbackSection,
    seekStep,
    seekStepSubtitle,
    seekSeconds,
    autoplayNext,
    autoplayNextSubtitle,
    resumePlayback,
    resumePlaybackSubtitle,
    resumeAsk,
    resumeAlways,
    resumeNever,
    continueWatching,
    continueWatchingSubtitle,
    pictureSoundSection,
    livePictureSize,
    livePictureSizeSubtitle,
    vodPictureSize,
    vodPictureSizeSubtitle,
    aspectOriginal,
    aspectFit,
    aspectFill,
    aspectStretch,
    audioOutput,
    audioOutputSubtitle,
    audioNormal,
    audioStereo,
    livePreview,
    livePreviewCaption,
    previewSample,
};

// Names the enum, so it has to stay below its definition.
TORVEL_TEXT_CATALOGUE_OF(SettingsText);

class L10nTexts;

// The language of a page's L10n.texts (English without one).
const AppLocalizations &settingsLanguageOf(const L10nTexts *texts);

// The values go to the lookup in the order given; a text without placeholders is asked for with
// none.
template <typename... Values>
QString settingsText(const AppLocalizations &l10n, SettingsText text, const Values &...values)
{
    return catalogueText(l10n, text, values...);
}

} // namespace torvel
