import QtQuick
import Torvel

// A card with the QR code of the page address and, under it, the camera
// caption no wider than the code.
Rectangle {
    id: panel
    property string url
    property int size: 248
    property string caption
    implicitWidth: panel.size + 40
    implicitHeight: column.implicitHeight + 40
    width: implicitWidth
    height: implicitHeight
    radius: 24
    color: Theme.surfaceContainerLowest
    ShadowBox {
        anchors.fill: parent
        z: -1
        token: "cardShadow"
        radius: 24
    }
    Column {
        id: column
        anchors.centerIn: parent
        spacing: 12
        QrCode {
            objectName: "pairing-qr"
            width: panel.size
            height: panel.size
            text: panel.url
            moduleColor: Theme.onSurface
            backgroundColor: Theme.surfaceContainerLowest
            Accessible.role: Accessible.Graphic
            Accessible.name: panel.caption
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            KitIcon {
                width: 18
                height: 18
                anchors.verticalCenter: parent.verticalCenter
                name: "camera"
                color: Theme.onSurfaceVariant
            }
            KitText {
                width: Math.min(implicitWidth, panel.size - 24)
                content: panel.caption
                maximumLineCount: 2
                style: Theme.captionStyle
            }
        }
    }
}
