import QtQuick
import Torvel

// The frame of the application's own dialogs: a dimmed window and a modal
// card on the raised surface (radius 24) kept 16 from every edge, its
// content at most 468 wide with 24 of padding, scrolling when taller than
// the window. The frame keeps the focus inside while shown.
FocusScope {
    id: frame
    property bool shown: false
    default property alias content: body.data

    visible: frame.shown
    enabled: frame.shown
    Nav.group: true
    Nav.edge: Nav.Stop

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.45)
        MouseArea {
            anchors.fill: parent
        }
    }
    Item {
        id: card
        readonly property real maxHeight: frame.height - 32
        width: Math.min(468 + 48, frame.width - 32)
        height: Math.min(body.implicitHeight + 48, card.maxHeight)
        anchors.centerIn: parent
        ShadowBox {
            anchors.fill: parent
            token: "cardShadow"
            radius: 24
        }
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: Theme.surfaceContainerLowest
        }
        Flickable {
            objectName: frame.objectName !== "" ? frame.objectName + "-scroll" : ""
            anchors.fill: parent
            anchors.margins: 24
            contentWidth: width
            contentHeight: body.implicitHeight
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            FocusScope {
                width: parent.width
                height: body.implicitHeight
                focus: true
                Column {
                    id: body
                    width: parent.width
                }
            }
        }
    }
}
