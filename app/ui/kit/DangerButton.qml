import QtQuick
import Torvel

// A destructive button: fully rounded, filled with the error colour, at
// least 48 high, padding 24 across and 12 down; the icon (20) and the label
// in the on-error colour. Never the initial focus.
FocusSurface {
    id: button
    property string label
    property string icon: ""
    property var action: null
    readonly property real iconSpace: button.icon !== "" ? 28 : 0

    enabled: typeof button.action === "function"
    activate: button.enabled ? button.action : null
    radius: 999
    fill: Theme.error
    implicitWidth: dangerLabel.implicitWidth + button.iconSpace + 48
    implicitHeight: Math.max(48, dangerLabel.implicitHeight + 24)
    Accessible.role: Accessible.Button
    Accessible.name: button.label

    Row {
        anchors.centerIn: parent
        spacing: 8
        KitIcon {
            visible: button.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: button.icon
            color: Theme.onError
        }
        KitText {
            id: dangerLabel
            objectName: button.objectName !== "" ? button.objectName + "-label" : ""
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, button.width - 48 - button.iconSpace))
            content: button.label
            style: Theme.labelStyle
            color: Theme.onError
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
