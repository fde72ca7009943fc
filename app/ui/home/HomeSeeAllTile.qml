import QtQuick
import Torvel

// The last item of a row on a television: a card with a forward arrow in a
// circle and the label, in a row below 96 high and in a column from it. It
// only shows the focused flag it is given (the list takes the focus); when
// focused it glows and its circle takes the brand gradient.
FocusSurface {
    id: tile
    property string label: ""
    readonly property bool inRow: Kit.seeAllTileInRow(tile.height)
    readonly property real circleSize: tile.inRow ? 40 : 56

    radius: 16
    shadowToken: tile.showFocused ? "focusGlowShadow" : "raisedShadow"
    Accessible.role: Accessible.Button
    Accessible.name: tile.label

    Item {
        id: circle
        objectName: tile.objectName !== "" ? tile.objectName + "-circle" : ""
        width: tile.circleSize
        height: tile.circleSize
        x: tile.inRow ? (tile.LayoutMirroring.enabled ? tile.width - 16 - width : 16) : (tile.width - width) / 2
        y: tile.inRow ? (tile.height - height) / 2 : Math.max(12, (tile.height - height - 12 - label.height) / 2)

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
            anchors.centerIn: parent
            width: tile.inRow ? 20 : 28
            height: width
            name: "forward"
            color: tile.showFocused ? Theme.onPrimary : Theme.onSurface
            mirrored: tile.LayoutMirroring.enabled
        }
    }
    KitText {
        id: label
        objectName: tile.objectName !== "" ? tile.objectName + "-label" : ""
        readonly property real startGap: 16 + circle.width + 12
        x: tile.inRow ? (tile.LayoutMirroring.enabled ? 16 : label.startGap) : 12
        y: tile.inRow ? (tile.height - height) / 2 : circle.y + circle.height + 12
        width: tile.inRow ? Math.max(0, tile.width - label.startGap - 16) : Math.max(0, tile.width - 24)
        horizontalAlignment: tile.inRow ? Text.AlignLeft : Text.AlignHCenter
        content: tile.label
        style: Theme.labelBoldStyle
        maximumLineCount: 2
    }
}
