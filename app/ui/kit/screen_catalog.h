#pragma once
// Which QML file draws each screen that the route table names. A screen
// whose file is not in the module yet is drawn by the placeholder page.

#include "frame/l10n/l10n_bridge.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace torvel {

namespace screens {
// The module's file of a screen ("ui/live/LiveTvScreen.qml"), none for a
// name the catalog does not know.
std::optional<QString> fileOf(const QString &screen);
// Every screen name the catalog knows.
QStringList names();
// The file's address when the module holds it, else the placeholder's.
QUrl sourceFor(const QString &screen);
bool isBuilt(const QString &screen);
QUrl placeholderSource();

// While it lives, the screen counts as one whose file is not in the module
// (its pages show the placeholder): for tests of the placeholder page once
// every screen is built.
class ScopedUnbuiltScreen {
public:
    explicit ScopedUnbuiltScreen(QString screen);
    ~ScopedUnbuiltScreen();
    ScopedUnbuiltScreen(const ScopedUnbuiltScreen &) = delete;
    ScopedUnbuiltScreen &operator=(const ScopedUnbuiltScreen &) = delete;

private:
    QString screen_;
};
} // namespace screens

// The placeholder page's texts, for QML.
class ScreenCatalog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString notBuiltText(torvel::L10nTexts *texts) const;
    Q_INVOKABLE QString backText(torvel::L10nTexts *texts) const;
};

} // namespace torvel
