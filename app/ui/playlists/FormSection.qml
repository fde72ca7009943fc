import QtQuick
import Torvel

// A card of the form (surface container, card shadow, radius 20) with its
// header (the icon in a small rounded tile, the title) and the children
// below it, 16 apart.
Item {
    id: section
    property string icon: ""
    property string title: ""
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 40

    ShadowBox {
        anchors.fill: parent
        token: "cardShadow"
        radius: 20
    }
    Rectangle {
        anchors.fill: parent
        radius: 20
        color: Theme.surfaceContainerLow
    }
    Column {
        id: column
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 16
        Row {
            spacing: 12
            visible: section.title !== ""
            Rectangle {
                width: 36
                height: 36
                radius: 10
                color: Theme.toneFill(Theme.Accent)
                KitIcon {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    name: section.icon
                    color: Theme.toneInk(Theme.Accent)
                }
            }
            KitText {
                anchors.verticalCenter: parent.verticalCenter
                content: section.title
                style: Theme.titleStyle
            }
        }
        Column {
            id: body
            width: parent.width
            spacing: 16
        }
    }
}
