import QtQuick
import Torvel

// The one snackbar of the window: the current message of
// UiServices.snackbar at the bottom centre, on the inverse surface. A
// message with an action shows the action ("snackbar-action") and a close
// button ("snackbar-dismiss"); neither takes the focus by itself.
Item {
    id: host
    objectName: "snackbar-host"
    anchors.fill: parent
    readonly property SnackbarService snackbar: UiServices.snackbar
    readonly property real actionsWidth: host.snackbar.hasAction ? actions.implicitWidth + 12 : 0

    Rectangle {
        objectName: "snackbar"
        visible: host.snackbar.visible
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24 + UiServices.safeBottom
        width: Math.min(560, message.implicitWidth + 48 + host.actionsWidth, host.width - 32)
        height: Math.max(48, message.implicitHeight + 24, host.snackbar.hasAction ? actions.implicitHeight + 8 : 0)
        radius: 12
        color: Theme.inverseSurface
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true
        KitText {
            id: message
            objectName: "snackbar-message"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 24
            width: Math.min(implicitWidth, parent.width - 48 - host.actionsWidth)
            content: host.snackbar.message
            style: Theme.bodyStyle
            color: Theme.surfaceContainerLowest
            maximumLineCount: 2
        }
        Row {
            id: actions
            visible: host.snackbar.hasAction
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            anchors.rightMargin: 8
            spacing: 4
            FocusSurface {
                objectName: "snackbar-action"
                focus: false
                radius: 999
                fill: "transparent"
                implicitWidth: actionLabel.implicitWidth + 24
                implicitHeight: 40
                activate: () => host.snackbar.runAction()
                Accessible.role: Accessible.Button
                Accessible.name: host.snackbar.actionLabel
                KitText {
                    id: actionLabel
                    objectName: "snackbar-action-label"
                    anchors.centerIn: parent
                    content: host.snackbar.actionLabel
                    style: Theme.labelStyle
                    color: Theme.coral
                    maximumLineCount: 1
                }
            }
            FocusSurface {
                objectName: "snackbar-dismiss"
                focus: false
                radius: 999
                fill: "transparent"
                implicitWidth: 40
                implicitHeight: 40
                activate: () => host.snackbar.dismiss()
                Accessible.role: Accessible.Button
                Accessible.name: Kit.text(L10n.texts, Kit.Dismiss)
                KitIcon {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    name: "close"
                    color: Theme.surfaceContainerLowest
                }
            }
        }
    }
}
