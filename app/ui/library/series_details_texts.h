#pragma once
// The texts of the series details screen. Counted texts (seasons, episodes)
// come from AppLocalizations; start failures from the episode texts.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/l10n/text_catalogue.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

enum class SeriesDetailsText {
    goneTitle,
    goneMessage,
    back,
    episodesTitle,
    noEpisodesTitle,
    noEpisodesMessage,
    retry,
    loadErrorTitle,
    loadErrorSignIn,
    loadErrorOther,
    play,
    watchAgain,
    resume,
    watch,
    addFavorite,
    removeFavorite,
    story,
    cast,
    director,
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
class SeriesDetailsTexts {
    Q_GADGET
    QML_VALUE_TYPE(seriesDetailsTexts)
    Q_PROPERTY(QString episodesTitle MEMBER episodesTitle CONSTANT)
    Q_PROPERTY(QString noEpisodesTitle MEMBER noEpisodesTitle CONSTANT)
    Q_PROPERTY(QString noEpisodesMessage MEMBER noEpisodesMessage CONSTANT)
    Q_PROPERTY(QString retry MEMBER retry CONSTANT)
    Q_PROPERTY(QString loadErrorTitle MEMBER loadErrorTitle CONSTANT)
    Q_PROPERTY(QString story MEMBER story CONSTANT)
    Q_PROPERTY(QString cast MEMBER cast CONSTANT)
    Q_PROPERTY(QString director MEMBER director CONSTANT)
    Q_PROPERTY(QString watched MEMBER watched CONSTANT)
    Q_PROPERTY(QString goneTitle MEMBER goneTitle CONSTANT)
    Q_PROPERTY(QString goneMessage MEMBER goneMessage CONSTANT)
    Q_PROPERTY(QString back MEMBER back CONSTANT)
public:
    // The texts of `texts`' language (English without any); made once per
    // language.
    static const SeriesDetailsTexts &of(const L10nTexts *texts) { return textsMadeFor<SeriesDetailsTexts>(texts); }
    static SeriesDetailsTexts make(const AppLocalizations &l10n);

    QString episodesTitle;
    QString noEpisodesTitle;
    QString noEpisodesMessage;
    QString retry;
    QString loadErrorTitle;
    QString story;
    QString cast;
    QString director;
    QString watched;
    QString goneTitle;
    QString goneMessage;
    QString back;
};

} // namespace torvel
