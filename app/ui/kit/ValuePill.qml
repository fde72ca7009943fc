import QtQuick
import Torvel

// A choice's current label: the label style in the primary colour, on one
// line with an ellipsis, on a fully rounded primary tint of 12 %.
Item {
    id: pill
    property string label: ""

    implicitWidth: pillText.implicitWidth + 24
    implicitHeight: Math.max(28, pillText.implicitHeight + 8)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.withAlpha(Theme.primary, 0.12)
    }
    KitText {
        id: pillText
        objectName: pill.objectName !== "" ? pill.objectName + "-label" : ""
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 12
        width: Math.max(0, pill.width - 24)
        content: pill.label
        style: Theme.labelStyle
        color: Theme.primary
        maximumLineCount: 1
        horizontalAlignment: Text.AlignHCenter
    }
}
