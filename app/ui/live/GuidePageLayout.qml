import QtQuick
import Torvel

// A guide page's column inside its frame, 32 from the sides (16 when
// compact) and 12 from the top and the bottom: the header items, the body
// taking the height left, then the hint. When the height divided by the text scale (1 below 1) is
// below 360 the page scrolls as one: the header, then the body at the full
// height, and no hint.
Flickable {
    id: layout
    property Item header: null
    property Item body: null
    property Item hint: null
    property bool hintShown: true
    property bool compact: false
    readonly property bool scrolls: GuidePage.scrollsFor(layout.height, Theme.sp(14) / 14)

    objectName: "guide-page-layout"
    anchors.fill: parent
    anchors.leftMargin: layout.compact ? 16 : 32
    anchors.rightMargin: layout.compact ? 16 : 32
    anchors.topMargin: 12
    anchors.bottomMargin: 12
    clip: true
    interactive: layout.scrolls
    boundsBehavior: Flickable.StopAtBounds
    contentWidth: width
    contentHeight: layout.scrolls ? headerHolder.height + layout.height : layout.height
    onScrollsChanged: {
        if (!layout.scrolls)
            layout.contentY = 0;
    }

    function adopt(item, holder) {
        if (!item)
            return;
        item.parent = holder;
        item.x = 0;
        item.y = 0;
        item.width = Qt.binding(() => holder.width);
    }
    onHeaderChanged: layout.adopt(layout.header, headerHolder)
    onBodyChanged: {
        layout.adopt(layout.body, bodyHolder);
        if (layout.body)
            layout.body.height = Qt.binding(() => bodyHolder.height);
    }
    onHintChanged: layout.adopt(layout.hint, hintHolder)

    Item {
        id: headerHolder
        width: layout.width
        height: layout.header ? layout.header.implicitHeight : 0
    }
    Item {
        id: bodyHolder
        objectName: "guide-page-body"
        y: headerHolder.height
        width: layout.width
        height: layout.scrolls ? layout.height : Math.max(0, layout.height - headerHolder.height - hintHolder.height)
    }
    Item {
        id: hintHolder
        objectName: "guide-page-hint"
        visible: !layout.scrolls && layout.hintShown && layout.hint !== null
        y: bodyHolder.y + bodyHolder.height
        width: layout.width
        height: hintHolder.visible ? layout.hint.implicitHeight : 0
    }
}
