#pragma once
// Where a page's focus starts. A page opened by keys (always on a
// television) gives its first actionable element the focus once it stands
// (no loading placeholder shows): the first shown item marked `Nav.opens`,
// else the first item in reading order outside the page's chrome (its title
// bar with Back and the header's actions, `Nav.chrome`), else the first item
// of the chrome. A page whose own focus already rests on an item that takes
// it keeps it; one opened by a pointer opens with nothing focused, and its
// first arrow goes to that same element (FocusNavigator). A page shown
// again as the page above it went keeps the focus it had. Opened from the
// shell's rail, the page only sets its inner focus there: the rail keeps the
// focus, and the arrow towards the page reaches that element; a page that
// opens on a text field takes the focus from the rail, so that typing
// works (the search page).

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QQuickItem;
class QQuickWindow;

namespace torvel {

class FocusNavigator;

// The element `page` opens on (see above); nullptr when nothing inside it
// can take the focus.
QQuickItem *firstActionable(QQuickItem *page, bool rightToLeft);
// The first shown item marked `Nav.opens` (or its first item), nullptr when
// none shows.
QQuickItem *markedOpening(QQuickItem *page, bool rightToLeft);
// Whether `item` lies in the chrome of `page`.
bool inPageChrome(const QQuickItem *item, const QQuickItem *page);
// Sets the focus of `page`'s focus scopes down to `target` (each scope
// between them names the next as its focus), so that the page's focus
// rests there; the window's active focus moves only when the page holds it.
void focusWithinPage(QQuickItem *target, QQuickItem *page);

// The opening focus of the window's top page, run by the key layer.
class PageFocus : public QObject {
    Q_OBJECT
public:
    struct Deps {
        QQuickWindow *window = nullptr;
        FocusNavigator *navigator = nullptr;
        // The root item of the top page's screen.
        std::function<QQuickItem *()> topPage;
        // Whether the page stands: its content is there, no loading
        // placeholder shows.
        std::function<bool(QQuickItem *)> stands;
        std::function<bool()> rightToLeft;
        // Whether a region outside the pages (the shell's rail) holds the
        // focus.
        std::function<bool()> focusInRegion;
        std::function<bool()> popupOpen;
    };

    explicit PageFocus(Deps deps, QObject *parent = nullptr);

    // The router moved, the window's last input a key when `byKeys`: the
    // next page shown opens so, and takes the window's focus when the focus
    // was on a page (or a popup over it) rather than in the rail. `back`:
    // the move took the top page away; the page shown again keeps its own.
    void navigated(bool byKeys, bool back);
    // The top page may have changed (a navigation, a page made): a new one
    // opens as the last navigation said, or by keys when `byKeys` and none
    // did. The same page again changes nothing.
    void topMayHaveChanged(bool byKeys);
    // A key or a pointer was pressed: the user moves the focus now.
    void userActed();
    // The page that waits to stand, nullptr when none waits.
    QQuickItem *waiting() const { return pending_ ? page_.data() : nullptr; }

private:
    void schedule();
    void attempt();
    void finish();
    void place(QQuickItem *target, QQuickItem *page);
    // The item the page's own focus rests on, when it takes the focus: the
    // window's focus, or (while the focus is outside the page) the item
    // the page's focus scopes name.
    QQuickItem *ownFocus(QQuickItem *page) const;

    struct Opening {
        bool byKeys = false;
        bool fromPage = false;
        bool back = false;
    };

    Deps deps_;
    QPointer<QQuickItem> page_;
    std::optional<Opening> next_;
    bool pending_ = false;
    bool takesWindowFocus_ = false;
    bool scheduled_ = false;
    QMetaObject::Connection frames_;
    // Only the chrome could take it so far: it holds it for the content on
    // its way. Either wait lasts at most kWaitFrames frames, as does the
    // wait for a named opening not shown yet.
    QPointer<QQuickItem> placedChrome_;
    int chromeFrames_ = 0;
    int namedFrames_ = 0;
    static constexpr int kWaitFrames = 120;
};

} // namespace torvel
