#pragma once
// The About page and the release notes page: their texts in the language of
// `texts`, the About page's columns, the link tiles and what each one opens.

#include "frame/async/screen_scope.h"
#include "frame/l10n/l10n_bridge.h" // screen_page.h needs L10nTexts complete
#include "ui/kit/screen_page.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>

namespace torvel {

class AppLocalizations;
class PackageInfoFeed;
class ProviderContainer;

// Pushes `location` on the router of `container` (none: nothing).
void pushHelpLocation(ProviderContainer *container, const QString &location);
// "Back" of a help page: pops when something lies beneath, else at "/home"
// asks before closing the application, else goes to "/home"; `alive` tells
// whether the page is still there when the question closes.
void helpPageBack(ProviderContainer *container, const AppLocalizations &l10n, ScreenScope::Token alive);

// One link tile of the About page.
class AboutLinkView {
    Q_GADGET
    QML_VALUE_TYPE(aboutLinkView)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(bool autofocus MEMBER autofocus CONSTANT)
public:
    QString key;
    QString label;
    QString icon;
    bool autofocus = false;
    bool operator==(const AboutLinkView &) const = default;
};

// One feature card of the release notes.
class WhatsNewFeatureView {
    Q_GADGET
    QML_VALUE_TYPE(whatsNewFeatureView)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
public:
    QString icon;
    QColor color;
    QString title;
    QString text;
    bool operator==(const WhatsNewFeatureView &) const = default;
};

// "/about".
class AboutPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY changed)
    Q_PROPERTY(QString productName READ productName CONSTANT)
    Q_PROPERTY(QString tagline READ tagline NOTIFY changed)
    // The version label in a left-to-right isolate, "Unknown" without one.
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    Q_PROPERTY(QString versionLabel READ versionLabel NOTIFY changed)
    Q_PROPERTY(QString platformLabel READ platformLabel NOTIFY changed)
    Q_PROPERTY(QString platformText READ platformText NOTIFY changed)
    Q_PROPERTY(QString deviceTypeLabel READ deviceTypeLabel NOTIFY changed)
    Q_PROPERTY(QString deviceTypeText READ deviceTypeText NOTIFY changed)
    Q_PROPERTY(QString licenceLine READ licenceLine NOTIFY changed)
    // The link tiles in order (AboutLinkView values).
    Q_PROPERTY(QVariantList links READ links NOTIFY changed)
public:
    explicit AboutPage(QObject *parent = nullptr) : ScreenPage(parent) {}
    Q_INVOKABLE void back() { helpPageBack(container(), l10n(), scope().token()); }

    QString title() const;
    QString backLabel() const;
    QString productName() const { return QStringLiteral("Torvel Player"); }
    QString tagline() const;
    QString versionText() const;
    QString versionLabel() const;
    QString platformLabel() const;
    QString platformText() const;
    QString deviceTypeLabel() const;
    QString deviceTypeText() const;
    QString licenceLine() const;
    QVariantList links() const;

    Q_INVOKABLE bool sideBySide(qreal width) const;
    Q_INVOKABLE qreal startColumnWidth(qreal width, qreal gap) const;
    Q_INVOKABLE qreal endColumnWidth(qreal width, qreal gap) const;

    // Runs the link tile at `index` of `links`.
    Q_INVOKABLE void openLink(int index);

signals:
    void changed();

protected:
    void start() override;
    void languageChanged() override { emit changed(); }

private:
    std::shared_ptr<PackageInfoFeed> package_;
    int platform_ = -1;
    int formFactor_ = -1;
};

// "/about/whats-new".
class WhatsNewPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // The feature cards in order (WhatsNewFeatureView values).
    Q_PROPERTY(QVariantList features READ features NOTIFY changed)
public:
    explicit WhatsNewPage(QObject *parent = nullptr) : ScreenPage(parent) {}
    Q_INVOKABLE void back() { helpPageBack(container(), l10n(), scope().token()); }

    QString backLabel() const;
    QString heading() const;
    QString subtitle() const;
    QVariantList features() const;

signals:
    void changed();

protected:
    void languageChanged() override { emit changed(); }
};

} // namespace torvel
