import QtQuick
import Torvel

// An entry of menus and help pages: an icon tile, the label and a forward
// arrow. On a television it sits on a raised card; elsewhere on a flat
// rounded surface.
FocusSurface {
    id: tile
    property string label
    property string icon: ""
    property var action: null
    property bool autofocus: false

    enabled: typeof tile.action === "function"
    activate: tile.enabled ? tile.action : null
    focus: tile.autofocus && tile.enabled
    radius: 16
    shadowToken: Theme.tv ? "cardShadow" : ""
    implicitWidth: 360
    implicitHeight: row.implicitHeight + 24

    Accessible.role: Accessible.Button
    Accessible.name: tile.label

    Row {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 0
        Rectangle {
            id: iconTile
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            radius: 16
            color: Theme.secondaryContainer
            KitIcon {
                anchors.centerIn: parent
                width: 24
                height: 24
                name: tile.icon
                color: Theme.secondary
            }
        }
        Item {
            width: 16
            height: 1
        }
        KitText {
            objectName: tile.objectName !== "" ? tile.objectName + "-label" : ""
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - iconTile.width - 16 - 8 - 24
            content: tile.label
            style: Theme.titleStyle
            maximumLineCount: 2
        }
        Item {
            width: 8
            height: 1
        }
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            name: "forward"
            color: Theme.onSurfaceVariant
            mirrored: tile.LayoutMirroring.enabled
        }
    }
}
