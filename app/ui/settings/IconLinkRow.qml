import QtQuick
import Torvel

// A navigation row: a tinted icon tile of the accent colour, the title over
// the subtitle (two lines at most) and the status pill, and a chevron; it
// runs `action` when activated. A title with its own direction (a name the
// user typed) is laid out in that direction at the start edge. Disabled it
// is drawn faded, has no action and never takes the initial focus.
FocusSurface {
    id: row
    property string icon: ""
    property string title: ""
    // Qt.LeftToRight or Qt.RightToLeft for a name the user typed; undefined
    // for the interface's own texts.
    property var titleDirection: undefined
    property string subtitle: ""
    property var action: null
    property color accent: Theme.primary
    property bool autofocus: false
    // A StatusPill beside the subtitle; null for none.
    property Component statusPill: null

    enabled: typeof row.action === "function"
    activate: row.enabled ? row.action : null
    focus: row.autofocus && row.enabled
    fill: "transparent"
    radius: 16
    implicitWidth: 320
    implicitHeight: Math.max(48, texts.height + 24)
    // A section stretches its rows.
    width: parent ? parent.width : implicitWidth
    Accessible.role: Accessible.Link
    Accessible.name: row.title
    Accessible.description: row.subtitle

    IconTile {
        id: tile
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        icon: row.icon
        color: row.accent
        diameter: 40
    }
    Column {
        id: texts
        anchors.left: tile.right
        anchors.leftMargin: 14
        anchors.right: chevron.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        KitText {
            objectName: row.objectName + "-title"
            width: parent.width
            content: SettingsKit.titleInDirection(row.title, row.titleDirection)
            style: Theme.titleStyle
            maximumLineCount: 2
            horizontalAlignment: Text.AlignLeft
        }
        Flow {
            width: parent.width
            visible: row.subtitle !== "" || row.statusPill !== null
            spacing: 8
            KitText {
                objectName: row.objectName + "-subtitle"
                visible: row.subtitle !== ""
                // Only as wide as its text when the pill follows it; a long
                // text alone wraps at the row's width.
                width: row.statusPill !== null ? Math.min(implicitWidth, parent.width) : parent.width
                height: Math.max(implicitHeight, pillLoader.height)
                verticalAlignment: Text.AlignVCenter
                content: row.subtitle
                style: Theme.captionStyle
                maximumLineCount: 2
                horizontalAlignment: Text.AlignLeft
            }
            Loader {
                id: pillLoader
                objectName: row.objectName + "-status"
                sourceComponent: row.statusPill
                visible: row.statusPill !== null
            }
        }
    }
    KitIcon {
        id: chevron
        objectName: row.objectName + "-chevron"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        name: "chevron"
        color: Theme.onSurfaceVariant
        mirrored: row.LayoutMirroring.enabled
    }
}
