import QtQuick
import Torvel

// A read-only row: a tinted icon tile, the title over the subtitle, and the
// value at the end edge (two lines at most, at most half the row). It takes
// no focus.
Item {
    id: row
    property string icon: ""
    property string title: ""
    property string subtitle: ""
    property string value: ""
    property color accent: Theme.primary

    implicitWidth: 320
    implicitHeight: Math.max(48, Math.max(texts.height, valueText.height) + 24)
    // A section stretches its rows.
    width: parent ? parent.width : implicitWidth
    Accessible.role: Accessible.StaticText
    Accessible.name: row.title
    Accessible.description: row.value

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
        anchors.right: valueText.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        KitText {
            objectName: row.objectName + "-title"
            width: parent.width
            content: row.title
            style: Theme.titleStyle
            maximumLineCount: 2
            horizontalAlignment: Text.AlignLeft
        }
        KitText {
            objectName: row.objectName + "-subtitle"
            width: parent.width
            visible: row.subtitle !== ""
            content: row.subtitle
            style: Theme.captionStyle
            maximumLineCount: 2
            horizontalAlignment: Text.AlignLeft
        }
    }
    KitText {
        id: valueText
        objectName: row.objectName + "-value"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, row.width / 2)
        content: row.value
        style: Theme.titleStyle
        color: Theme.onSurface
        maximumLineCount: 2
        horizontalAlignment: Text.AlignRight
    }
}
