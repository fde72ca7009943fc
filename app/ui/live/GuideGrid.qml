pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The TV guide's grid: the time ruler over one row per channel. The grid is
// one focus node ("guide-grid") that owns the keys: the model moves its focus
// between cells, which take no focus of their own; OK and the 500 ms hold
// come through the node's activator. In right-to-left text the channel
// column stands at the right and time runs from the right edge.
RemoteActivator {
    id: grid
    required property GuideGridModel model
    // The page is narrower than 600.
    property bool narrow: false
    readonly property alias rows: rows

    objectName: "guide-grid"
    activeFocusOnTab: true
    Nav.label: "guide grid"
    Accessible.role: Accessible.Table
    Accessible.name: "guide grid"
    activate: () => {
        if (grid.model)
            grid.model.activateFocused();
    }
    longPress: () => {
        if (grid.model)
            grid.model.holdFocused();
    }
    Keys.onPressed: event => event.accepted = grid.model !== null && grid.model.handleKey(event.key, event.isAutoRepeat)

    // The screen lets the model go with the page; the view may outlive it by a moment.
    function relayout() {
        if (grid.model)
            grid.model.layout(grid.width, grid.height, grid.narrow, Theme.sp(14) / 14);
    }
    function reportScroll() {
        if (grid.model)
            grid.model.setScroll(rows.contentY - rows.originY, Math.max(0, rows.contentHeight - rows.height));
    }
    onWidthChanged: grid.relayout()
    onHeightChanged: grid.relayout()
    onNarrowChanged: grid.relayout()
    Component.onCompleted: {
        if (!grid.model)
            return;
        grid.model.texts = grid.texts;
        grid.model.mirrored = grid.rightToLeft;
        grid.model.scrollRequested.connect(offset => rows.contentY = offset + rows.originY);
        grid.relayout();
    }

    // What the model draws by: the language, the writing direction and
    // whether the grid holds the focus.
    readonly property var texts: L10n.texts
    // The cells take no focus: the trace follows the model's focused cell.
    readonly property string focusTrace: grid.model ? grid.model.focusTrace : ""
    onFocusTraceChanged: {
        if (grid.focusTrace !== "")
            UiServices.trace(grid.focusTrace);
    }
    readonly property bool rightToLeft: grid.LayoutMirroring.enabled
    onTextsChanged: {
        if (grid.model)
            grid.model.texts = grid.texts;
    }
    onRightToLeftChanged: {
        if (grid.model)
            grid.model.mirrored = grid.rightToLeft;
    }
    onActiveFocusChanged: {
        if (grid.model)
            grid.model.gridFocused = grid.activeFocus;
    }

    GuideTimeRuler {
        id: ruler
        objectName: "guide-ruler"
        anchors.left: parent.left
        anchors.right: parent.right
        height: grid.model ? grid.model.rulerHeight : 0
        model: grid.model
    }

    ListView {
        id: rows
        objectName: "guide-rows"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: ruler.bottom
        anchors.bottom: parent.bottom
        clip: true
        reuseItems: true
        keyNavigationEnabled: false
        interactive: true
        boundsBehavior: Flickable.StopAtBounds
        currentIndex: -1
        model: grid.model
        onContentYChanged: grid.reportScroll()
        onHeightChanged: grid.reportScroll()

        delegate: GuideRow {
            gridModel: grid.model
            width: rows.width
            height: grid.model ? grid.model.rowHeight : 0
            onCellTapped: grid.forceActiveFocus()
        }
    }
}
