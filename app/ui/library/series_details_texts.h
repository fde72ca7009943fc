#pragma once
// The texts of the series details screen. Counted texts (seasons, episodes)
// come from AppLocalizations; start failures from the episode texts; what
// both details screens show from the details texts.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/l10n/text_catalogue.h"
#include "ui/library/details_texts.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

enum class SeriesDetailsText {
    goneTitle,
    goneMessage,
    episodesTitle,
    noEpisodesTitle,
    noEpisodesMessage,
    loadErrorTitle,
    loadErrorSignIn,
    loadErrorOther,
    play,
    watchAgain,
    resume,
    watch,
    episodeNumber,
    watched,
};

TORVEL_TEXT_CATALOGUE_OF(SeriesDetailsText);

template <typename... Values>
QString seriesDetailsText(const AppLocalizations &l10n, SeriesDetailsText text, const Values &...values)
{
    return catalogueText(l10n, text, values...);
}

// The series details screen's fixed texts in one language, read by QML as
// `series.labels.episodesTitle`.
class SeriesDetailsTexts : public torvel::DetailsPageTexts {
    Q_GADGET
    QML_VALUE_TYPE(seriesDetailsTexts)
    Q_PROPERTY(QString episodesTitle MEMBER episodesTitle CONSTANT)
    Q_PROPERTY(QString noEpisodesTitle MEMBER noEpisodesTitle CONSTANT)
    Q_PROPERTY(QString noEpisodesMessage MEMBER noEpisodesMessage CONSTANT)
    Q_PROPERTY(QString loadErrorTitle MEMBER loadErrorTitle CONSTANT)
    Q_PROPERTY(QString watched MEMBER watched CONSTANT)
public:
    // The texts of `texts`' language (English without any); made once per
    // language.
    static const SeriesDetailsTexts &of(const L10nTexts *texts) { return textsMadeFor<SeriesDetailsTexts>(texts); }
    static SeriesDetailsTexts make(const AppLocalizations &l10n);

    QString episodesTitle;
    QString noEpisodesTitle;
    QString noEpisodesMessage;
    QString loadErrorTitle;
    QString watched;
};

} // namespace torvel
