import QtQuick
import Torvel

// A card's sync line: the clock and "Not downloaded yet" or "Updated …";
// while a sync runs the sync icon and "Syncing…" in the primary colour,
// with the percentage and its bar in the row from 480 wide, else the bar
// under the row across the width. After a failed sync, until one succeeds,
// a second row says why in the error colour.
Item {
    id: line
    required property playlistCard card
    // A PlaylistsPage.LineLayout value.
    property int layout: PlaylistsPage.PlainLine
    readonly property bool wide: line.layout === PlaylistsPage.WideLine
    readonly property bool stacked: line.layout === PlaylistsPage.StackedLine
    readonly property color ink: line.card.syncing ? Theme.primary : Theme.onSurfaceVariant

    readonly property bool failed: line.card.failureText !== ""
    implicitHeight: (line.stacked ? rowItem.height + 4 + 4 : rowItem.height)
                    + (line.failed ? 4 + failureRow.height : 0)
    height: implicitHeight

    Item {
        id: rowItem
        width: line.width
        height: Math.max(20, label.height)

        KitIcon {
            id: icon
            objectName: line.objectName + "-icon"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: line.card.syncing ? "sync" : "clock"
            color: line.ink
        }
        KitText {
            id: label
            objectName: line.objectName + "-text"
            anchors.left: icon.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, line.width - 28 - (percent.visible ? percent.implicitWidth + 8 : 0)))
            content: line.card.lineText
            style: Theme.captionStyle
            color: line.ink
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        ProgressStrip {
            id: inlineBar
            objectName: line.wide ? line.objectName + "-bar" : ""
            anchors.left: label.right
            anchors.leftMargin: 12
            anchors.right: percent.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: line.wide
            fraction: line.wide ? line.card.fraction : undefined
        }
        KitText {
            id: percent
            objectName: line.objectName + "-percent"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: line.wide ? undefined : label.right
            anchors.leftMargin: 8
            anchors.right: line.wide ? parent.right : undefined
            visible: line.card.percentText !== ""
            content: line.card.percentText
            style: Theme.captionStyle
            color: line.ink
        }
    }
    ProgressStrip {
        objectName: line.stacked ? line.objectName + "-bar" : ""
        y: rowItem.height + 4
        width: line.width
        visible: line.stacked
        fraction: line.stacked ? line.card.fraction : undefined
    }
    Item {
        id: failureRow
        objectName: line.objectName + "-failure"
        y: rowItem.height + 4
        width: line.width
        height: Math.max(20, failureLabel.height)
        visible: line.failed

        KitIcon {
            id: failureIcon
            anchors.left: parent.left
            anchors.top: parent.top
            width: 20
            height: 20
            name: "error"
            color: Theme.error
        }
        KitText {
            id: failureLabel
            objectName: line.objectName + "-failure-text"
            anchors.left: failureIcon.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: Math.max(0, (20 - implicitHeight) / 2)
            content: line.card.failureText
            style: Theme.captionStyle
            color: Theme.error
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
    }
}
