#pragma once
// The base of every screen's page object: what each screen needs of its page
// and would otherwise retype. QML sets the page's location and id (from the
// router's row) and the texts of the shown language; once QML has built the
// object and the page's own inputs are known, start() runs once with the
// engine's container. Everything the page starts lives in its ScreenScope:
// run(flow, apply) awaits a flow that needs nothing of the page and applies
// its answer only while the page lives (and, with a slot, while the request
// is the slot's newest); dispose(), also run by the destructor, ends them all.
//
//     class ThingPage : public torvel::ScreenPage { // qualified, for the QML type registrar
//         Q_OBJECT
//         QML_ELEMENT
//     protected:
//         void start() override
//         {
//             run(countPlaylists(container()->read(catalogReaderProvider())),
//                 [this](std::optional<int> count) { show(count); });
//         }
//     };
//
// (docs/ADDING-A-SCREEN.md has the whole recipe and its compiled example.)

#include "frame/async/screen_scope.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace torvel {

class AppLocalizations;
class L10nTexts;
class ProviderContainer;

class ScreenPage : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_MOC_INCLUDE("frame/l10n/l10n_bridge.h")
    // The page's location ("/movies/detail?key=…") and its id in the router
    // (undefined until the router gives one).
    Q_PROPERTY(QString pageLocation READ pageLocation WRITE setPageLocation NOTIFY pageChanged)
    Q_PROPERTY(QVariant pageId READ pageId WRITE setPageId NOTIFY pageChanged)
    // The texts of the shown language; English until QML sets them.
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY textsChanged)

public:
    explicit ScreenPage(QObject *parent = nullptr);
    ~ScreenPage() override;

    void classBegin() override {}
    void componentComplete() override;

    QString pageLocation() const { return pageLocation_; }
    void setPageLocation(const QString &location);
    QVariant pageId() const { return pageId_ ? QVariant(*pageId_) : QVariant(); }
    std::optional<quint64> pageNumber() const { return pageId_; }
    void setPageId(const QVariant &id);
    L10nTexts *texts() const;
    void setTexts(L10nTexts *texts);
    const AppLocalizations &l10n() const;

    bool started() const { return started_; }
    bool disposed() const { return scope_.disposed(); }
    // Ends every flow, watch and timer of the page; answers that come later
    // are dropped and the page does not start any more.
    Q_INVOKABLE void dispose();

    // Whether the window's focus follows the keys now: on a television, or
    // when the window's last input was a key. A page opened so gives its
    // first actionable element the focus (page_focus.h); one whose content
    // changes under the keys hands it to the new content's first control.
    bool focusFollowsKeys() const;

    // The container the page was started with (set before start(); a test
    // may set its own before the page completes).
    ProviderContainer *container() const { return container_; }
    void setContainer(ProviderContainer *container) { container_ = container; }

signals:
    void pageChanged();
    void textsChanged();

protected:
    // Whether the page's own inputs are known (the base already waits for
    // QML to complete the object and for the container).
    virtual bool canStart() const { return true; }
    // The page's work, run once.
    virtual void start() {}
    // After the location, the id or the texts changed (also before start).
    virtual void pageLocationChanged() {}
    virtual void pageIdChanged() {}
    virtual void languageChanged() {}
    // Before the scope ends, once.
    virtual void disposing() {}

    // Starts the page if it can and has not started yet; a page whose own
    // input arrives later calls it.
    void tryStart();

    ScreenScope &scope() { return scope_; }
    const ScreenScope &scope() const { return scope_; }

    template <typename T, typename Apply>
    void run(QCoro::Task<T> flow, Apply apply)
    {
        scope_.run(std::move(flow), std::move(apply));
    }
    template <typename T, typename Apply>
    void run(int slot, QCoro::Task<T> flow, Apply apply)
    {
        scope_.run(slot, std::move(flow), std::move(apply));
    }

private:
    QString pageLocation_;
    std::optional<quint64> pageId_;
    QPointer<L10nTexts> texts_;
    ProviderContainer *container_ = nullptr;
    bool complete_ = false;
    bool started_ = false;
    bool missingContainerLogged_ = false;
    ScreenScope scope_;
};

} // namespace torvel
