#pragma once
// The texts of the details screens (the movie's, its trailer and what the
// series details screen shares with it) and the details kit.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/l10n/text_catalogue.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

enum class DetailsText {
    play,
    resumeFrom,
    trailer,
    addFavorite,
    removeFavorite,
    savedDetails,
    story,
    cast,
    director,
    detailsFailed,
    retry,
    goneTitle,
    goneMessage,
    back,
    startSignIn,
    startNetwork,
    startOther,
    trailerFailed,
    runtimeMinutes,
    runtimeHoursMinutes,
};

TORVEL_TEXT_CATALOGUE_OF(DetailsText);

template <typename... Values>
QString detailsText(const AppLocalizations &l10n, DetailsText text, const Values &...values)
{
    return catalogueText(l10n, text, values...);
}

// The texts both details screens show: the text sections, Retry, and the
// gone state with its Back.
class DetailsPageTexts {
    Q_GADGET
    QML_VALUE_TYPE(detailsPageTexts)
    Q_PROPERTY(QString story MEMBER story CONSTANT)
    Q_PROPERTY(QString cast MEMBER cast CONSTANT)
    Q_PROPERTY(QString director MEMBER director CONSTANT)
    Q_PROPERTY(QString retry MEMBER retry CONSTANT)
    Q_PROPERTY(QString goneTitle MEMBER goneTitle CONSTANT)
    Q_PROPERTY(QString goneMessage MEMBER goneMessage CONSTANT)
    Q_PROPERTY(QString back MEMBER back CONSTANT)
public:
    // The shared texts in `l10n`'s language, with the screen's own gone state.
    static DetailsPageTexts make(const AppLocalizations &l10n, QString goneTitle, QString goneMessage);

    QString story;
    QString cast;
    QString director;
    QString retry;
    QString goneTitle;
    QString goneMessage;
    QString back;
};

// The movie details screen's fixed texts in one language, read by QML as
// `details.labels.play`.
class MovieDetailsTexts : public torvel::DetailsPageTexts {
    Q_GADGET
    QML_VALUE_TYPE(movieDetailsTexts)
    Q_PROPERTY(QString play MEMBER play CONSTANT)
    Q_PROPERTY(QString trailer MEMBER trailer CONSTANT)
    Q_PROPERTY(QString saved MEMBER saved CONSTANT)
    Q_PROPERTY(QString lowQuality MEMBER lowQuality CONSTANT)
    Q_PROPERTY(QString failed MEMBER failed CONSTANT)
public:
    // The texts of `texts`' language (English without any); made once per
    // language.
    static const MovieDetailsTexts &of(const L10nTexts *texts) { return textsMadeFor<MovieDetailsTexts>(texts); }
    static MovieDetailsTexts make(const AppLocalizations &l10n);

    QString play;
    QString trailer;
    QString saved;
    QString lowQuality;
    QString failed;
};

} // namespace torvel
