import QtQuick
import Torvel

// A rounded status label with an icon: filled (the colour behind the
// on-surface colour), muted (outlined, muted colour) or tinted (the colour
// at 12 % behind the colour); filled wins over muted.
Item {
    id: pill
    property string label: ""
    property string icon: ""
    property color color: Theme.primary
    property bool muted: false
    property bool filled: false
    readonly property color ink: pill.filled ? Theme.onSurface : pill.muted ? Theme.onSurfaceVariant : pill.color
    // The icon and its gap before the label.
    readonly property real iconSpace: pill.icon !== "" ? 16 + 4 : 0

    // As wide as the label on one line; narrower, the label wraps.
    implicitWidth: 24 + pill.iconSpace + pillText.implicitWidth
    implicitHeight: Math.max(28, pillText.height + 8)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: pill.filled ? pill.color : pill.muted ? "transparent" : Theme.withAlpha(pill.color, 0.12)
        border.width: !pill.filled && pill.muted ? 1 : 0
        border.color: Theme.outlineVariant
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        KitIcon {
            visible: pill.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: pill.icon
            color: pill.ink
        }
        KitText {
            id: pillText
            objectName: pill.objectName !== "" ? pill.objectName + "-label" : ""
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, pill.width - 24 - pill.iconSpace))
            content: pill.label
            style: Theme.tagStyle
            color: pill.ink
            maximumLineCount: 2
        }
    }
}
