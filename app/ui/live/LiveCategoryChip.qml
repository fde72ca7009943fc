import QtQuick
import Torvel

// A category pill of the phone layout: icon, label and the lock mark;
// selected in the brand gradient.
FocusSurface {
    id: chip
    property string label
    property string icon: "folder"
    property bool locked: false
    property bool selected: false
    property var tapped: null
    radius: 999
    fill: chip.selected ? "transparent" : Theme.surfaceContainerLow
    shadowToken: chip.selected ? "brandGlowShadow" : ""
    implicitWidth: chipRow.implicitWidth + 24
    implicitHeight: 48
    activate: () => {
        if (chip.tapped)
            chip.tapped();
    }
    Accessible.role: Accessible.Button
    Accessible.name: chip.label

    GradientFill {
        anchors.fill: parent
        visible: chip.selected
        radius: height / 2
        gradient: Theme.brandStripGradient
        mirrored: chip.LayoutMirroring.enabled
    }
    Row {
        id: chipRow
        anchors.centerIn: parent
        spacing: 4
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: chip.icon
            color: chip.selected ? Theme.onPrimary : chip.locked ? Theme.onSurfaceVariant : Theme.primary
        }
        KitText {
            objectName: chip.objectName + "-label"
            anchors.verticalCenter: parent.verticalCenter
            content: chip.label
            style: Theme.labelStyle
            color: chip.selected ? Theme.onPrimary : Theme.onSurface
            maximumLineCount: 1
        }
        KitIcon {
            visible: chip.locked
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: "lock"
            color: chip.selected ? Theme.onPrimary : Theme.onSurface
        }
    }
}
