#pragma once
// The About page, the release notes page and the update page: their texts
// in the language of `texts`, the About page's columns, the link tiles and
// what each one opens, and the update page's two forms with its way out.

#include "frame/async/screen_scope.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <vector>

namespace torvel {

class AppLocalizations;
class L10nTexts;
class PackageInfoFeed;
class ProviderContainer;

// What the help pages share: the language, the container of the page's
// engine, its navigation and the tasks it started.
class HelpPageCore {
public:
    explicit HelpPageCore(QObject *owner) : owner_(owner) {}
    HelpPageCore(const HelpPageCore &) = delete;
    HelpPageCore &operator=(const HelpPageCore &) = delete;

    L10nTexts *texts() const { return texts_; }
    // True when the language object changed.
    bool setTexts(L10nTexts *texts);
    const AppLocalizations &l10n() const;
    ProviderContainer *container() const;
    void push(const QString &location) const;
    void keep(QCoro::Task<void> task);
    // "Back": pops when something lies beneath, else at "/home" asks before
    // closing the application, else goes to "/home".
    void back();
    ScreenScope &scope() { return scope_; }
    const ScreenScope &scope() const { return scope_; }

private:
    QObject *owner_;
    QPointer<L10nTexts> texts_;
    ScreenScope scope_;
    std::vector<std::unique_ptr<QCoro::Task<void>>> running_;
};

// "/about".
class AboutPage : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_MOC_INCLUDE("frame/l10n/l10n_bridge.h")
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY changed)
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
    // The link tiles in order: {key, label, icon, autofocus}.
    Q_PROPERTY(QVariantList links READ links NOTIFY changed)
public:
    explicit AboutPage(QObject *parent = nullptr) : QObject(parent), core_(this) {}
    void classBegin() override {}
    void componentComplete() override;
    L10nTexts *texts() const { return core_.texts(); }
    void setTexts(L10nTexts *texts);
    Q_INVOKABLE void back() { core_.back(); }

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

private:
    HelpPageCore core_;
    std::shared_ptr<PackageInfoFeed> package_;
    int platform_ = -1;
    int formFactor_ = -1;
};

// "/about/whats-new".
class WhatsNewPage : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_MOC_INCLUDE("frame/l10n/l10n_bridge.h")
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY changed)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // The feature cards in order: {icon, color, title, text}.
    Q_PROPERTY(QVariantList features READ features NOTIFY changed)
public:
    explicit WhatsNewPage(QObject *parent = nullptr) : QObject(parent), core_(this) {}
    void classBegin() override {}
    void componentComplete() override;
    L10nTexts *texts() const { return core_.texts(); }
    void setTexts(L10nTexts *texts);
    Q_INVOKABLE void back() { core_.back(); }

    QString backLabel() const;
    QString heading() const;
    QString subtitle() const;
    QVariantList features() const;

signals:
    void changed();

private:
    HelpPageCore core_;
};

// "/update": with a working update controller its panel and the Help and
// About tiles, and back asks whether to close the application; without
// one, the latest-version message and Back.
class UpdatePage : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_MOC_INCLUDE("frame/l10n/l10n_bridge.h")
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY changed)
    Q_PROPERTY(bool working READ working NOTIFY changed)
    // The router's id of the page, to tell whether it is still shown.
    Q_PROPERTY(QVariant pageId READ pageId WRITE setPageId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY changed)
    Q_PROPERTY(QString helpLabel READ helpLabel NOTIFY changed)
    Q_PROPERTY(QString aboutLabel READ aboutLabel NOTIFY changed)
public:
    explicit UpdatePage(QObject *parent = nullptr) : QObject(parent), core_(this) {}
    void classBegin() override {}
    void componentComplete() override;
    L10nTexts *texts() const { return core_.texts(); }
    void setTexts(L10nTexts *texts);
    Q_INVOKABLE void back() { core_.back(); }

    bool working() const { return working_; }
    QVariant pageId() const { return pageId_; }
    void setPageId(const QVariant &id);
    QString title() const;
    QString message() const;
    QString backLabel() const;
    QString helpLabel() const;
    QString aboutLabel() const;

    // Back and Escape before the page's items: with a working controller
    // they ask whether to close the application.
    Q_INVOKABLE bool handleKey(int key);
    // A back request (the mouse's back button): the same question.
    Q_INVOKABLE bool handleBack();
    Q_INVOKABLE void openHelp();
    Q_INVOKABLE void openAbout();

signals:
    void changed();

private:
    void askToExit();
    bool stillShown() const;

    HelpPageCore core_;
    bool working_ = false;
    bool systemPackages_ = false; // the platform's packages bring updates
    bool asking_ = false;
    QVariant pageId_;
};

} // namespace torvel
