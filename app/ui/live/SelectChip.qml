import QtQuick
import Torvel

// A selectable chip of the guide pages: fully rounded, at least 48 by 48,
// its label on one line. Selected it stands on the live gradient with a
// cream label; the change fades over 120 ms (at once under reduce motion).
FocusSurface {
    id: chip
    property string label
    property bool selected: false
    property var tapped: null

    radius: 999
    fill: Theme.surfaceContainerLow
    implicitWidth: Math.max(48, text.implicitWidth + 32)
    implicitHeight: Math.max(48, text.implicitHeight + 16)
    activate: () => {
        if (chip.tapped)
            chip.tapped();
    }
    Accessible.role: Accessible.Button
    Accessible.name: chip.label
    Accessible.checkable: true
    Accessible.checked: chip.selected

    GradientFill {
        objectName: chip.objectName !== "" ? chip.objectName + "-fill" : ""
        anchors.fill: parent
        radius: height / 2
        gradient: Theme.brandStripGradient
        mirrored: chip.LayoutMirroring.enabled
        opacity: chip.selected ? 1 : 0
        Behavior on opacity {
            NumberAnimation {
                duration: Theme.motion(120)
            }
        }
    }
    KitText {
        id: text
        objectName: chip.objectName !== "" ? chip.objectName + "-label" : ""
        anchors.centerIn: parent
        content: chip.label
        style: Theme.labelStyle
        color: chip.selected ? Theme.cream : Theme.onSurface
        maximumLineCount: 1
        Behavior on color {
            ColorAnimation {
                duration: Theme.motion(120)
            }
        }
    }
}
