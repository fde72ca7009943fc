import QtQuick
import Torvel

// The network the code is on: its icon, "Wi-Fi · 192.168.1.20" and, with
// two or more networks, "Network 2 of 3", a swap mark and the switch on
// press. With one network it is not pressable.
FocusSurface {
    id: row
    property string icon
    property string text
    property string count
    property bool switches: false
    property string name
    property var switchNetwork: null
    objectName: "pairing-network-row"
    radius: height / 2
    fill: Theme.surfaceContainerLowest
    implicitHeight: Math.max(48, column.implicitHeight + 16)
    height: implicitHeight
    activate: row.switches ? row.switchNetwork : null
    // One network: shown only, no focus and no input.
    focused: row.switches ? undefined : false
    Accessible.role: row.switches ? Accessible.Button : Accessible.StaticText
    Accessible.name: row.name

    Rectangle {
        id: badge
        x: row.LayoutMirroring.enabled ? row.width - width - 8 : 8
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        radius: 16
        color: Theme.withAlpha(Theme.blue, 0.12)
        KitIcon {
            anchors.centerIn: parent
            width: 18
            height: 18
            name: row.icon
            color: Theme.blue
        }
    }
    Column {
        id: column
        // Between the badge (and its gap) and the swap mark or the margin,
        // on either side.
        readonly property real badgeRoom: 8 + badge.width + 10
        readonly property real endRoom: swap.visible ? 44 : 16
        x: row.LayoutMirroring.enabled ? column.endRoom : column.badgeRoom
        width: row.width - column.badgeRoom - column.endRoom
        anchors.verticalCenter: parent.verticalCenter
        KitText {
            objectName: "pairing-network"
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            content: row.text
            maximumLineCount: 2
            style: Theme.labelBoldStyle
        }
        KitText {
            objectName: "pairing-network-count"
            visible: row.count !== ""
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            content: row.count
            style: Theme.captionStyle
        }
    }
    KitIcon {
        id: swap
        objectName: "pairing-network-swap"
        visible: row.switches
        x: row.LayoutMirroring.enabled ? 14 : row.width - width - 14
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        name: "swap"
        color: Theme.onSurfaceVariant
    }
}
