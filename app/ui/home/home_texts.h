#pragma once
// The texts of the home page's rows, and the value that hands them to QML:
// one field per text, in the language of the texts it was made for.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/l10n/text_catalogue.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvel {

enum class HomeText {
    seeAll,
    previousPage,
    nextPage,
    rowFailed,
    retry,
};

TORVEL_TEXT_CATALOGUE_OF(HomeText);

inline QString homeText(const AppLocalizations &l10n, HomeText text) { return catalogueText(l10n, text); }

// The rows' fixed texts in one language, read by QML as
// `HomeRows.labels(L10n.texts).seeAll`.
class HomeRowTexts {
    Q_GADGET
    QML_VALUE_TYPE(homeRowTexts)
    Q_PROPERTY(QString seeAll MEMBER seeAll CONSTANT)
    Q_PROPERTY(QString previousPage MEMBER previousPage CONSTANT)
    Q_PROPERTY(QString nextPage MEMBER nextPage CONSTANT)
    Q_PROPERTY(QString rowFailed MEMBER rowFailed CONSTANT)
    Q_PROPERTY(QString retry MEMBER retry CONSTANT)

public:
    QString seeAll;
    QString previousPage;
    QString nextPage;
    QString rowFailed;
    QString retry;

    // The texts in the language of `texts` (English without any).
    static HomeRowTexts of(const L10nTexts *texts);
    bool operator==(const HomeRowTexts &) const = default;
};

} // namespace torvel
