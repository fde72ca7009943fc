import QtQuick
import Torvel

// A row that opens a settings page: a raised card (at least 72 high) with a
// tinted icon tile, the title and optional subtitle, and a trailing control
// (a chevron by default).
FocusSurface {
    id: row
    property string icon: ""
    property string title: ""
    property string subtitle: ""
    property var action: null
    property color tint: Theme.primary
    property color titleColor: Theme.titleStyle.color
    property bool autofocus: false
    property Component trailing: null
    // A trailing control made by the row's user (in place of `trailing`).
    property Item trailingItem: null
    // Without a trailing control the row ends with a chevron, unless this is false.
    property bool chevron: true

    enabled: typeof row.action === "function"
    activate: row.enabled ? row.action : null
    focus: row.autofocus && row.enabled
    radius: 16
    shadowToken: "raisedShadow"
    implicitHeight: Math.max(72, texts.implicitHeight + 24)
    Accessible.role: Accessible.Button
    Accessible.name: row.title
    onTrailingItemChanged: if (row.trailingItem)
        row.trailingItem.parent = trail

    IconTile {
        id: tile
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        icon: row.icon
        color: row.tint
        diameter: 48
    }
    Column {
        id: texts
        anchors.left: tile.right
        anchors.leftMargin: 16
        anchors.right: trail.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        KitText {
            objectName: row.objectName !== "" ? row.objectName + "-title" : ""
            width: parent.width
            content: row.title
            style: Theme.titleStyle
            color: row.titleColor
            maximumLineCount: 2
            horizontalAlignment: Text.AlignLeft
        }
        KitText {
            objectName: row.objectName !== "" ? row.objectName + "-subtitle" : ""
            width: parent.width
            visible: row.subtitle !== ""
            content: row.subtitle
            style: Theme.captionStyle
            maximumLineCount: 2
            horizontalAlignment: Text.AlignLeft
        }
    }
    Item {
        id: trail
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: row.trailingItem ? row.trailingItem.width : loaded.width
        height: row.trailingItem ? row.trailingItem.height : loaded.height
        Loader {
            id: loaded
            sourceComponent: row.trailingItem ? null : row.trailing ? row.trailing : row.chevron ? chevron : null
        }
    }
    Component {
        id: chevron
        KitIcon {
            width: 24
            height: 24
            name: "chevron"
            color: Theme.onSurfaceVariant
            mirrored: LayoutMirroring.enabled
        }
    }
}
