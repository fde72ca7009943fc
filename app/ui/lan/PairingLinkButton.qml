import QtQuick
import Torvel

// A fully rounded pressable with an icon and a label (up to 4 lines), at
// least 48 high.
FocusSurface {
    id: link
    property string label
    property string icon
    property bool autofocus: false
    focus: link.autofocus
    radius: height / 2
    fill: Theme.withAlpha(Theme.blue, 0.08)
    implicitWidth: Math.min(row.implicitWidth + 32, 480)
    implicitHeight: Math.max(48, text.implicitHeight + 20)
    width: implicitWidth
    height: implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: link.label

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: 16
        spacing: 8
        KitIcon {
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter
            name: link.icon
            color: Theme.blue
        }
        KitText {
            id: text
            width: Math.min(implicitWidth, 420)
            anchors.verticalCenter: parent.verticalCenter
            content: link.label
            maximumLineCount: 4
            style: Theme.labelBoldStyle
            color: Theme.blue
        }
    }
}
