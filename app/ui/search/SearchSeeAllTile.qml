import QtQuick
import Torvel

// The last tile of a strip on a television: an arrow to the reading end in
// a circle, "See all" and the count. It only shows the focused flag it is
// given (the list takes the focus and runs it).
FocusSurface {
    id: tile
    property string label: ""
    property string countText: ""

    radius: 16
    shadowToken: tile.showFocused ? "focusGlowShadow" : "raisedShadow"
    Accessible.role: Accessible.Button
    Accessible.name: tile.label + " " + tile.countText

    Column {
        anchors.centerIn: parent
        width: tile.width - 24
        spacing: 10
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 56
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
                width: 28
                height: 28
                name: "forward"
                color: tile.showFocused ? Theme.onPrimary : Theme.onSurface
                mirrored: tile.LayoutMirroring.enabled
            }
        }
        KitText {
            objectName: tile.objectName !== "" ? tile.objectName + "-label" : ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            content: tile.label
            style: Theme.labelBoldStyle
            maximumLineCount: 2
        }
        KitText {
            objectName: tile.objectName !== "" ? tile.objectName + "-count" : ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            content: tile.countText
            style: Theme.captionStyle
        }
    }
}
