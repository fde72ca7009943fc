import QtQuick
import Torvel

// One hint: an optional key cap, an optional icon and the label.
Row {
    id: hint
    property string keyCap: ""
    property string icon: ""
    property string label
    property real maximumWidth: 400

    spacing: 8

    Rectangle {
        visible: hint.keyCap !== ""
        anchors.verticalCenter: parent.verticalCenter
        width: cap.implicitWidth + 16
        height: Math.max(32, cap.implicitHeight + 8)
        radius: 8
        color: Theme.surfaceContainerLowest
        border.width: 1
        border.color: Theme.outline
        KitText {
            id: cap
            objectName: hint.objectName !== "" ? hint.objectName + "-cap" : ""
            anchors.centerIn: parent
            width: Math.min(implicitWidth, hint.maximumWidth / 2)
            content: hint.keyCap
            style: Theme.labelBoldStyle
            maximumLineCount: 2
        }
    }
    KitIcon {
        visible: hint.icon !== ""
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        name: hint.icon
        color: Theme.onSurfaceVariant
    }
    KitText {
        objectName: hint.objectName !== "" ? hint.objectName + "-label" : ""
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, hint.maximumWidth)
        content: hint.label
        style: Theme.labelStyle
        color: Theme.onSurfaceVariant
        maximumLineCount: 2
    }
}
