import QtQuick
import Torvel

// A settings-style page: side padding 32 from 840 px (else 16), content
// centred and at most 1120 wide; the title bar, 24 px, then the body, either
// all in one vertical scroll view or with the body filling the rest.
FocusScope {
    id: page
    property string title: ""
    property string subtitle: ""
    property bool scrolls: true
    property bool backAutofocus: false
    property alias actions: titleBar.actions
    default property alias body: bodyHolder.data
    readonly property real sidePadding: Kit.pageSidePadding(page.width)
    readonly property real contentWidth: Math.min(1120, page.width - 2 * page.sidePadding)

    Flickable {
        id: flick
        objectName: page.objectName !== "" ? page.objectName + "-scroll" : ""
        anchors.fill: parent
        interactive: page.scrolls
        contentWidth: width
        // 16 above, then the title bar, 24 and the body, 32 after the body
        // and the 16 of the padding at the bottom.
        contentHeight: page.scrolls ? 16 + column.height + 32 + 16 : height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: (page.width - page.contentWidth) / 2
            y: 16
            width: page.contentWidth
            spacing: 24
            PageTitleBar {
                id: titleBar
                objectName: page.objectName !== "" ? page.objectName + "-bar" : ""
                width: parent.width
                title: page.title
                subtitle: page.subtitle
                backAutofocus: page.backAutofocus
            }
            Item {
                id: bodyHolder
                width: parent.width
                height: page.scrolls ? (children.length > 0 ? children[0].height : 0)
                                     : Math.max(0, page.height - 16 - titleBar.height - 24)
            }
        }
    }
}
