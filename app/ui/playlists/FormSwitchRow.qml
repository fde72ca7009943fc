import QtQuick
import Torvel

// A row that is one switch: activating it calls `change` with the opposite
// of `value`; the thumb sits at the end when on and slides in 120 ms (at
// once when motion is reduced).
FocusSurface {
    id: row
    property string title: ""
    property string subtitle: ""
    property bool value: false
    property var change: null

    radius: 14
    fill: "transparent"
    height: Math.max(56, texts.implicitHeight + 16)
    activate: () => row.change(!row.value)
    Accessible.role: Accessible.CheckBox
    Accessible.checked: row.value
    Accessible.name: row.title

    Column {
        id: texts
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.right: track.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        KitText {
            width: parent.width
            content: row.title
            style: Theme.bodyStyle
        }
        KitText {
            visible: row.subtitle !== ""
            width: parent.width
            content: row.subtitle
            style: Theme.captionStyle
            maximumLineCount: 3
        }
    }
    Rectangle {
        id: track
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 28
        radius: 14
        color: row.value ? Theme.primary : Theme.outlineVariant
        Rectangle {
            objectName: row.objectName !== "" ? row.objectName + "-thumb" : ""
            width: 22
            height: 22
            radius: 11
            y: 3
            x: row.value !== row.LayoutMirroring.enabled ? track.width - width - 3 : 3
            color: Theme.onPrimary
            Behavior on x {
                NumberAnimation {
                    duration: Theme.motion(120)
                }
            }
        }
    }
}
