#pragma once
// The sort button's texts and its menu: the labels of the catalog orders,
// the button's "Sort: " text, the menu as a choice dialog (the current
// order checked and focused first; the first row focused and none checked
// when it is not among the choices), and the opener that SortButton holds.

#include "data/item_key.h"
#include "frame/async/screen_scope.h"
#include "frame/l10n/app_localizations.h"
#include "ui/kit/dialog_service.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace torvel {

QString catalogSortLabel(const AppLocalizations &l10n, CatalogSort sort);
// "Sort: " and the label; the label alone in the compact form.
QString sortButtonText(const AppLocalizations &l10n, CatalogSort sort, bool compact);
DialogRequest sortMenuRequest(const AppLocalizations &l10n, CatalogSort current,
                              const std::vector<CatalogSort> &choices);
// The order chosen, none when the menu was dismissed.
QCoro::Task<std::optional<CatalogSort>> openSortMenu(ProviderContainer &container, const AppLocalizations &l10n,
                                                     CatalogSort current, std::vector<CatalogSort> choices);

// The menu of a SortButton: orders are their stored texts ("az").
class SortMenuOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString current READ current WRITE setCurrent NOTIFY changed)
    Q_PROPERTY(QStringList choices READ choices WRITE setChoices NOTIFY changed)
public:
    explicit SortMenuOpener(QObject *parent = nullptr) : QObject(parent) {}
    QString current() const { return current_; }
    void setCurrent(const QString &current);
    QStringList choices() const { return choices_; }
    void setChoices(const QStringList &choices);

    // Opens the menu; `chosen` follows when it closes with an order (also
    // the current one), nothing when it is dismissed.
    Q_INVOKABLE void open();

signals:
    void changed();
    void chosen(const QString &sort);

private:
    QString current_;
    QStringList choices_;
    ScreenScope scope_;
};

} // namespace torvel
