#pragma once
// The guide sync service of a database: what it reads before a playlist's
// guide import (the live channels to match, the user's manual links, the
// guide ids already linked per source, the language of guide display names)
// and its closing cleanup.

#include "data/catalog_database.h"
#include "guide/epg_matcher.h"

#include <QCoroTask>

#include <functional>

namespace torvel {

class SettingsStore;

// The platform's locale name, such as "fr_CA".
QString systemLocaleName();

// The language of guide display names for the "locale" setting: any value
// but "system" as it is; for "system" the platform locale's language when it
// is "en", "ar" or "fr", else (and when the platform locale cannot be read) "en".
QString guideDisplayLanguage(const QString &localeSetting, const std::function<QString()> &platformLocale);

class EpgSyncService {
public:
    using LocaleSource = std::function<QString()>;
    EpgSyncService(CatalogDatabase &db, const SettingsStore &settings, LocaleSource platformLocale = systemLocaleName);

    struct MatchingInput {
        QList<EpgMatchChannel> channels; // in no particular order; a key may repeat
        qint64 maxCatchupDays = 0;       // the largest catch-up depth of those channels
    };
    // The playlist's visible live channels (current generation, in a category
    // that is not hidden), with their stored name keys; rows whose key does
    // not parse are skipped.
    QCoro::Task<MatchingInput> liveChannelsForMatching(qint64 playlistId);
    // The playlist's manual links in rowid order; rows whose key does not parse are skipped.
    QCoro::Task<QList<EpgManualLink>> manualLinks(qint64 playlistId);
    // The guide ids that any playlist links to in that source.
    QCoro::Task<QSet<QString>> mappedXmlIds(qint64 sourceId);
    QString displayNameLanguage() const;
    // Runs the incremental vacuum; never fails.
    QCoro::Task<void> cleanupQuietly();

private:
    CatalogDatabase &db_;
    const SettingsStore &settings_;
    LocaleSource platformLocale_;
};

} // namespace torvel
