#pragma once
// The texts of the help area: the About page, the release notes, the update
// page, the legal pages, the licences page, the help and device pages and
// the diagnostics card. Each page keeps its ids in a block of its own.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"

namespace torvel {

enum class HelpText {
    // about, what's new and update pages
    back,
    about,
    tagline,
    versionLabel,
    platformLabel,
    deviceTypeLabel,
    unknown,
    platformLinux,
    platformAndroid,
    platformWindows,
    platformOther,
    deviceTv,
    devicePhone,
    deviceDesktop,
    licenceLine,
    openSourceLicences,
    privacyPolicy,
    termsOfUse,
    whatsNew,
    checkForUpdates,
    whatsNewHeading,
    whatsNewLine,
    featurePlaylistsTitle,
    featurePlaylistsText,
    featureGuideTitle,
    featureGuideText,
    featureScreensTitle,
    featureScreensText,
    featureLanguagesTitle,
    featureLanguagesText,
    help,
    upToDate,
    // device information and report
    deviceInfoTitle,
    deviceInfoSubtitle,
    loginStorageCaption,
    storageUnchecked,
    storageUncheckedText,
    storageFallback,
    storageFallbackText,
    fallbackInUse,
    storageProtected,
    storageLinuxText,
    storageAndroidText,
    storageWindowsText,
    storageOtherText,
    rowDevice,
    rowSystem,
    rowType,
    rowDisplay,
    rowMemory,
    rowPictureInPicture,
    rowFilePicker,
    rowAppVersion,
    available,
    notAvailable,
    panel4k,
    displayUpTo,
    memoryGigabytes,
    lowMemorySuffix,
    lowMemoryDevice,
    androidWithApi,
    // legal pages
    legalNeutralMaker,
    legalNeutralCountry,
    legalNeutralSite,
    // licences page
    licencesChoose,
    licencesUnreadable,
    // help page
    helpSubtitle,
    introTitle,
    introText,
    quickFixTitle,
    quickFixText,
    quickFixStep1,
    quickFixStep2,
    quickFixStep3,
    quickFixStep4,
    openDecoderSettings,
    faqTitle,
    faq1Question,
    faq1Answer,
    faq2Question,
    faq2Answer,
    faq3Question,
    faq3Answer,
    faq4Question,
    faq4Answer,
    faq5Question,
    faq5Answer,
    faq6Question,
    faq6Answer,
    faq7Question,
    faq7Answer,
    faq8Question,
    faq8Answer,
    faq9Question,
    faq9Answer,
    manageCategories,
    deviceInfoRowSubtitle,
    diagnosticsTitle,
    diagnosticsMessage,
    copy,
    share,
    diagnosticsCopied,
    actionFailed,
    // contact card
    contactTitle,
    contactMessage,
    contactEmptyTitle,
    contactEmptyMessage,
    channelWebsite,
    channelWhatsapp,
    channelEmail,
};
TORVEL_TEXT_CATALOGUE_OF(HelpText);

template <typename... Values>
QString helpText(const AppLocalizations &l10n, HelpText id, const Values &...values)
{
    return catalogueText(l10n, id, values...);
}

} // namespace torvel
