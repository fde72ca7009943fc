import QtQuick
import Torvel

// A row of the options panel: an optional icon circle, the label over its
// value, and a check mark when selected or a chevron when it opens a page.
// White when focused, accent-tinted when selected.
FocusSurface {
    id: row
    property string label
    property string value
    property string icon
    property bool selected: false
    property bool opensPage: false
    property bool valueRightToLeft: false
    property bool narrow: false
    readonly property bool lit: showFocused
    readonly property color textColor: lit ? Theme.ink : Theme.playerOnOverlay
    readonly property color valueColor: lit ? Theme.playerInkMuted : Theme.overlayTextMuted

    implicitHeight: Math.max(narrow ? 56 : 64, content.implicitHeight + 24)
    radius: 16
    fill: lit ? Theme.playerOnOverlay : selected ? Theme.overlayAccentTint : Theme.playerPillFill
    shadowToken: lit ? "raisedShadow" : ""
    Accessible.name: value !== "" ? label + ", " + value : label
    Accessible.role: Accessible.Button
    Behavior on fill {
        ColorAnimation {
            duration: 120
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: "transparent"
        border.width: 1
        border.color: Theme.playerAccentBorder
        visible: row.selected && !row.lit
    }
    Item {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        implicitHeight: texts.implicitHeight
        Rectangle {
            id: iconCircle
            visible: row.icon !== ""
            width: visible ? 40 : 0
            height: 40
            radius: 20
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            color: row.lit ? Theme.playerVioletTint : Theme.overlayAccentTint
            KitIcon {
                anchors.centerIn: parent
                width: 20
                height: 20
                name: row.icon
                color: row.lit ? Theme.violet : Theme.accent
            }
        }
        Column {
            id: texts
            anchors.left: iconCircle.right
            anchors.leftMargin: row.icon !== "" ? 12 : 0
            anchors.right: mark.left
            anchors.rightMargin: mark.visible ? 12 : 0
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            KitText {
                objectName: row.objectName !== "" ? row.objectName + "-label" : ""
                width: parent.width
                content: row.label
                style: Theme.labelStyle
                color: row.textColor
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            KitText {
                objectName: row.objectName !== "" ? row.objectName + "-value" : ""
                width: parent.width
                visible: row.value !== ""
                content: row.value
                style: Theme.bodyStyle
                color: row.valueColor
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        KitIcon {
            id: mark
            objectName: row.objectName !== "" && row.selected ? row.objectName + "-check" : ""
            visible: row.selected || row.opensPage
            width: visible ? 24 : 0
            height: 24
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: row.selected ? "checkCircle" : "chevron"
            color: row.selected ? (row.lit ? Theme.violet : Theme.accent) : row.valueColor
            mirrored: row.LayoutMirroring.enabled
        }
    }
}
