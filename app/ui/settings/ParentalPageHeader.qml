import QtQuick
import Torvel

// The parental pages' header: the round back button, then the page title
// in the headline style.
Item {
    id: header
    property string title: ""
    implicitHeight: Math.max(back.height, titleText.implicitHeight)

    BackCircleButton {
        id: back
        objectName: header.objectName !== "" ? header.objectName + "-back" : ""
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
    }
    KitText {
        id: titleText
        objectName: header.objectName !== "" ? header.objectName + "-title" : ""
        anchors.left: back.right
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        content: header.title
        style: Theme.headlineStyle
        maximumLineCount: 2
        horizontalAlignment: Text.AlignLeft
    }
}
