import QtQuick
import Torvel

// One choice of the form chooser: a bordered pressable with the icon in a
// tinted circle, the title and the subtitle.
FocusSurface {
    id: option
    property string icon
    property color tint: Theme.coral
    property string title
    property string subtitle
    property bool autofocus: false
    focus: option.autofocus
    radius: 16
    implicitHeight: column.implicitHeight + 32
    Accessible.role: Accessible.Button
    Accessible.name: option.title + ". " + option.subtitle
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: "transparent"
        border.width: 1
        border.color: Theme.hairline
    }
    Column {
        id: column
        x: 16
        y: 16
        width: option.width - 32
        spacing: 8
        Rectangle {
            width: 44
            height: 44
            radius: 22
            color: Theme.withAlpha(option.tint, 0.14)
            KitIcon {
                anchors.centerIn: parent
                width: 24
                height: 24
                name: option.icon
                color: option.tint
            }
        }
        KitText {
            width: parent.width
            content: option.title
            maximumLineCount: 2
            style: Theme.titleSmallStyle
        }
        KitText {
            width: parent.width
            content: option.subtitle
            maximumLineCount: 3
            style: Theme.mutedBodyStyle
        }
    }
}
