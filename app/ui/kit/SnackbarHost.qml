import QtQuick
import Torvel

// The one snackbar of the window: the current message of
// UiServices.snackbar at the bottom centre, on the inverse surface.
Item {
    id: host
    objectName: "snackbar-host"
    anchors.fill: parent
    readonly property SnackbarService snackbar: UiServices.snackbar

    Rectangle {
        objectName: "snackbar"
        visible: host.snackbar.visible
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24 + UiServices.safeBottom
        width: Math.min(560, message.implicitWidth + 48, host.width - 32)
        height: Math.max(48, message.implicitHeight + 24)
        radius: 12
        color: Theme.inverseSurface
        KitText {
            id: message
            objectName: "snackbar-message"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 48)
            content: host.snackbar.message
            style: Theme.bodyStyle
            color: Theme.surfaceContainerLowest
            maximumLineCount: 2
        }
    }
}
