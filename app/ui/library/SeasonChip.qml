import QtQuick
import Torvel

// One season as a pill: its name and, below, its episode count; the
// selected one in the brand gradient, the others on the surface colour with
// a 1 px outline. The owner (a list cell or a pressable surface) carries
// the focus and the action.
Rectangle {
    id: chip
    property string label
    property string countText
    property bool selected: false

    radius: height / 2
    color: Theme.surfaceContainerLowest
    border.width: chip.selected ? 0 : 1
    border.color: Theme.outlineVariant

    Rectangle {
        anchors.fill: parent
        radius: chip.radius
        opacity: chip.selected ? 1 : 0
        Behavior on opacity {
            NumberAnimation {
                duration: Theme.reduceMotion ? 0 : 120
            }
        }
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: Theme.coral
            }
            GradientStop {
                position: 1
                color: Theme.pink
            }
        }
    }
    Column {
        anchors.centerIn: parent
        width: chip.width - 24
        KitText {
            objectName: chip.objectName !== "" ? chip.objectName + "-label" : ""
            width: parent.width
            content: chip.label
            style: Theme.labelBoldStyle
            color: chip.selected ? Theme.onPrimary : Theme.onSurface
            horizontalAlignment: Text.AlignHCenter
            maximumLineCount: 1
        }
        KitText {
            objectName: chip.objectName !== "" ? chip.objectName + "-count" : ""
            width: parent.width
            content: chip.countText
            style: Theme.captionStyle
            color: chip.selected ? Theme.onPrimary : Theme.onSurfaceVariant
            horizontalAlignment: Text.AlignHCenter
            maximumLineCount: 1
        }
    }
}
