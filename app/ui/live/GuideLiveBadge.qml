import QtQuick
import Torvel

// "LIVE": a fully rounded pill on the live gradient with a dot.
Item {
    id: badge
    property string text: ""
    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 8

    ShadowBox {
        anchors.fill: parent
        token: "cardShadow"
        radius: height / 2
    }
    GradientFill {
        anchors.fill: parent
        radius: height / 2
        gradient: Theme.brandStripGradient
        mirrored: false
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: Theme.cream
        }
        KitText {
            objectName: badge.objectName !== "" ? badge.objectName + "-text" : ""
            anchors.verticalCenter: parent.verticalCenter
            content: badge.text
            style: Theme.tagStyle
            color: Theme.cream
            maximumLineCount: 1
        }
    }
}
