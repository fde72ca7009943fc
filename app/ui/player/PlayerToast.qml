import QtQuick
import Torvel

// A short message over the player: a pill on the dark card colour with a
// soft shadow, an accent icon and a white label. It carries no actions.
Item {
    id: toast
    property string icon
    property string text
    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 16
    width: implicitWidth
    height: implicitHeight

    ShadowBox {
        anchors.fill: parent
        token: "cardShadow"
        radius: Math.round(toast.height / 2)
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.playerToastFill
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        KitIcon {
            objectName: toast.objectName !== "" ? toast.objectName + "-icon" : ""
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: toast.icon
            color: Theme.accent
        }
        KitText {
            objectName: toast.objectName !== "" ? toast.objectName + "-label" : ""
            anchors.verticalCenter: parent.verticalCenter
            content: toast.text
            style: Theme.labelStyle
            color: Theme.playerOnOverlay
        }
    }
}
