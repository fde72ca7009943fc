import QtQuick
import QtQuick.Controls.Basic
import Torvel

// A round icon button of a page header (Search, Full guide), with its label
// beside the icon when `showLabel`; the label is always its tooltip and its
// accessible name. Without `action` it is drawn disabled.
FocusSurface {
    id: button
    property string icon: ""
    property string label: ""
    property var action: null
    property bool showLabel: false

    enabled: typeof button.action === "function"
    activate: button.enabled ? button.action : null
    radius: 999
    implicitHeight: 48
    implicitWidth: button.showLabel ? Math.max(48, row.implicitWidth + 32) : 48
    Accessible.role: Accessible.Button
    Accessible.name: button.label
    ToolTip.visible: button.hovered
    ToolTip.text: button.label

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: Theme.outlineVariant
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: button.icon
            color: Theme.onSurface
            mirrored: button.LayoutMirroring.enabled
        }
        KitText {
            objectName: button.objectName !== "" ? button.objectName + "-label" : ""
            visible: button.showLabel
            anchors.verticalCenter: parent.verticalCenter
            content: button.label
            style: Theme.labelStyle
            maximumLineCount: 2
        }
    }
}
