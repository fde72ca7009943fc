import QtQuick
import Torvel

// The last tile of a strip on a television: an arrow to the reading end in
// a circle, "See all" and the count; in a row beside the circle on a low
// tile (a channel strip), in a column under it on a poster strip. It only
// shows the focused flag it is given (the list takes the focus and runs it).
FocusSurface {
    id: tile
    property string label: ""
    property string countText: ""
    readonly property bool inRow: Kit.seeAllTileInRow(tile.height)
    readonly property real circleSize: tile.inRow ? 40 : 56

    radius: 16
    shadowToken: tile.showFocused ? "focusGlowShadow" : "raisedShadow"
    Accessible.role: Accessible.Button
    Accessible.name: tile.label + " " + tile.countText

    Item {
        id: circle
        x: tile.inRow ? (tile.LayoutMirroring.enabled ? tile.width - 16 - width : 16) : (tile.width - width) / 2
        y: tile.inRow ? (tile.height - height) / 2 : Math.max(12, (tile.height - height - 12 - texts.height) / 2)
        width: tile.circleSize
        height: tile.circleSize
        GradientFill {
            anchors.fill: parent
            visible: tile.showFocused
            radius: width / 2
            gradient: Theme.brandStripGradient
            mirrored: tile.LayoutMirroring.enabled
        }
        Rectangle {
            anchors.fill: parent
            visible: !tile.showFocused
            radius: width / 2
            color: Theme.surfaceContainerHigh
        }
        KitIcon {
            objectName: tile.objectName !== "" ? tile.objectName + "-arrow" : ""
            anchors.centerIn: parent
            width: tile.inRow ? 20 : 28
            height: width
            name: "forward"
            color: tile.showFocused ? Theme.onPrimary : Theme.onSurface
            mirrored: tile.LayoutMirroring.enabled
        }
    }
    Column {
        id: texts
        readonly property real startGap: 16 + circle.width + 12
        x: tile.inRow ? (tile.LayoutMirroring.enabled ? 16 : texts.startGap) : 12
        y: tile.inRow ? (tile.height - height) / 2 : circle.y + circle.height + 12
        width: tile.inRow ? Math.max(0, tile.width - texts.startGap - 16) : Math.max(0, tile.width - 24)
        spacing: 2
        KitText {
            objectName: tile.objectName !== "" ? tile.objectName + "-label" : ""
            width: parent.width
            horizontalAlignment: tile.inRow ? Text.AlignLeft : Text.AlignHCenter
            content: tile.label
            style: Theme.labelBoldStyle
            maximumLineCount: 2
        }
        KitText {
            objectName: tile.objectName !== "" ? tile.objectName + "-count" : ""
            width: parent.width
            horizontalAlignment: tile.inRow ? Text.AlignLeft : Text.AlignHCenter
            content: tile.countText
            style: Theme.captionStyle
        }
    }
}
