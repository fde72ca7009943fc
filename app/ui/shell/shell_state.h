#pragma once
// The state of the navigation shell (AppShell.qml): the destinations and
// their texts, switching between branches, the profile entries, the guarded
// back of a branch's lowest page (home, or the exit question at "/home"),
// the desktop shortcut that opens Search, and on a television and a desktop
// the arrow-key hand-over between the rail and the content.

#include "frame/async/screen_scope.h"
#include "frame/device_profile.h"
#include "ui/kit/form_factor_kind.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQuickItem;

namespace torvel {

class AppLocalizations;
class AppRouter;
class KeyDispatcher;
class L10nBridge;
class L10nTexts;
class ProviderContainer;
class SearchFocusRequests;
class UiServices;
struct KeyInput;

// A destination or a profile entry as the rails and menus draw it.
class ShellEntryView {
    Q_GADGET
    QML_VALUE_TYPE(shellEntry)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)

public:
    QString label;
    QString icon; // a KitIcon name
    bool operator==(const ShellEntryView &) const = default;
};

class ShellState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(torvel::FormFactorKind::Kind formFactor READ form CONSTANT)
    Q_PROPERTY(int currentBranch READ currentBranch NOTIFY currentBranchChanged)
    // The phone bar's selected item (4 is "More").
    Q_PROPERTY(int phoneSelection READ phoneSelection NOTIFY currentBranchChanged)
    Q_PROPERTY(int searchFocusRequests READ searchFocusRequests NOTIFY searchFocusRequestsChanged)
    // True while the back of the lowest page runs (the exit question is open).
    Q_PROPERTY(bool exiting READ exiting NOTIFY exitingChanged)
    // The rail's focus node (it groups the rail's items, never takes the
    // focus itself), the content scope, and the rail's destination list.
    Q_PROPERTY(QQuickItem *rail READ rail WRITE setRail NOTIFY itemsChanged)
    Q_PROPERTY(QQuickItem *content READ content WRITE setContent NOTIFY itemsChanged)
    Q_PROPERTY(QQuickItem *railList READ railList WRITE setRailList NOTIFY itemsChanged)

public:
    explicit ShellState(QObject *parent = nullptr);
    ~ShellState() override;

    void classBegin() override;
    void componentComplete() override;

    FormFactorKind::Kind form() const;
    int currentBranch() const;
    int phoneSelection() const;
    int searchFocusRequests() const;
    bool exiting() const { return exiting_; }
    QQuickItem *rail() const { return rail_; }
    void setRail(QQuickItem *item);
    QQuickItem *content() const { return content_; }
    void setContent(QQuickItem *item);
    QQuickItem *railList() const { return railList_; }
    void setRailList(QQuickItem *item);

    // Destination `index` (0..7) and profile entry `index` (0..3); the
    // empty value outside them.
    Q_INVOKABLE torvel::ShellEntryView destination(int index, torvel::L10nTexts *texts) const;
    Q_INVOKABLE torvel::ShellEntryView profileEntry(int index, torvel::L10nTexts *texts) const;
    // The titles of the profile entries, of the phone's More tab and of the
    // More sheet's destinations.
    Q_INVOKABLE QString profileText(torvel::L10nTexts *texts) const;
    Q_INVOKABLE QString moreText(torvel::L10nTexts *texts) const;
    Q_INVOKABLE QString exploreText(torvel::L10nTexts *texts) const;
    Q_INVOKABLE bool railExtended(qreal windowWidth) const;
    Q_INVOKABLE qreal tvItemExtent(qreal availableHeight) const;

    // Every destination control calls this: choosing the current one again
    // returns its branch to its root page; Search also asks for the focus of
    // its field.
    Q_INVOKABLE void switchShellTab(int index);
    // The branch switch alone, reset when `index` is the current branch.
    Q_INVOKABLE void switchBranch(int index);
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void requestSearchFocus();
    // Goes to a profile entry's location (above the shell).
    Q_INVOKABLE void openProfileEntry(int index);
    // The back of a branch's lowest page, guarded: ignored while one runs.
    Q_INVOKABLE void back();
    // Focus into the content (its remembered item, else the first visible
    // one) or onto the rail's entry of the page shown. True when the focus
    // moved.
    Q_INVOKABLE bool focusContent();
    Q_INVOKABLE bool focusRail();

signals:
    void currentBranchChanged();
    void searchFocusRequestsChanged();
    void exitingChanged();
    void itemsChanged();

private:
    void attachKeys();
    void detachKeys();
    bool shellShortcut(const KeyInput &input);
    bool railHandOver(const KeyInput &input);
    bool rightToLeft() const;
    bool focusInside(const QQuickItem *scope) const;
    bool handsTowardRail(int direction) const;

    ProviderContainer *container_ = nullptr;
    UiServices *services_ = nullptr;
    QPointer<L10nBridge> l10n_;
    std::shared_ptr<AppRouter> router_;
    std::shared_ptr<SearchFocusRequests> searchRequests_;
    FormFactor formFactor_ = FormFactor::desktop;
    QPointer<KeyDispatcher> keys_;
    QPointer<QQuickItem> rail_;
    QPointer<QQuickItem> content_;
    QPointer<QQuickItem> railList_;
    bool exiting_ = false;
    ScreenScope scope_;
};

// Whether the content's item `item` counts as visible for the hand-over:
// it takes focus, has a non-empty box whose centre lies inside the window
// and inside each of the 16 nearest scrollables around it.
bool handOverVisible(const QQuickItem *item);
// Where the focus goes when it enters `content` from the rail: the
// remembered focus of the content scope (and then of each focus scope inside
// it, in order), followed down at most 32 scopes, when it is visible; else
// the element the page opens on (firstActionable, page_focus.h) when it is
// visible; else the first visible item of the content in traversal order;
// nullptr for none.
QQuickItem *handOverTarget(QQuickItem *content, bool rightToLeft);

} // namespace torvel
