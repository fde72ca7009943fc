import QtQuick
import Torvel

// A fully rounded chip: the optional icon (16) and the label in tag style,
// padding 8 across and 4 down. Filled: the tone's soft colour behind
// on-primary ink; else the tone's tint behind its soft colour.
Rectangle {
    id: chip
    property string label: ""
    property string icon: ""
    property int tone: Theme.Brand
    property bool filled: false
    readonly property color ink: chip.filled ? Theme.onPrimary : Theme.toneInk(chip.tone)
    readonly property real iconSpace: chip.icon !== "" ? 16 + 4 : 0

    implicitWidth: chipLabel.implicitWidth + chip.iconSpace + 16
    implicitHeight: Math.max(16, chipLabel.implicitHeight) + 8
    radius: height / 2
    color: chip.filled ? Theme.toneInk(chip.tone) : Theme.toneFill(chip.tone)

    Row {
        anchors.centerIn: parent
        spacing: 4
        KitIcon {
            visible: chip.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: chip.icon
            color: chip.ink
        }
        KitText {
            id: chipLabel
            objectName: chip.objectName !== "" ? chip.objectName + "-label" : ""
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, chip.width - 16 - chip.iconSpace))
            content: chip.label
            style: Theme.tagStyle
            color: chip.ink
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
