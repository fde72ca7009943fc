import QtQuick
import Torvel

// One feature line of a message panel: a 32 px raised square (radius 8)
// holding the icon (16) in the primary colour, 12 px, then the text.
Item {
    id: row
    property string icon: ""
    property string text: ""

    implicitHeight: Math.max(32, featureText.implicitHeight)

    ShadowBox {
        id: square
        width: 32
        height: 32
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        token: "cardShadow"
        radius: 8
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: Theme.surfaceContainerLowest
        }
        KitIcon {
            anchors.centerIn: parent
            width: 16
            height: 16
            name: row.icon
            color: Theme.primary
        }
    }
    KitText {
        id: featureText
        objectName: row.objectName !== "" ? row.objectName + "-text" : ""
        anchors.left: square.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        content: row.text
        style: Theme.bodyStyle
        maximumLineCount: 3
    }
}
