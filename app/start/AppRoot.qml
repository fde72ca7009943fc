import QtQuick
import QtQuick.Window
import Torvel

// The application root: the window, the language's direction, and the layers
// every page lies in, from the outside in: the key layer, the player host,
// the television safe area, then the router's pages.
Window {
    id: window
    x: 10
    y: 10
    width: 1280
    height: 720
    minimumWidth: 640
    minimumHeight: 480
    visible: true
    title: "Torvel Player"
    color: Theme.windowBackground

    Component.onCompleted: UiServices.attachWindow(window)

    Item {
        id: root
        objectName: "app-root"
        anchors.fill: parent
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true

        // The app-wide key layer: UiServices.keys filters the window's keys
        // (attached above) and takes back, Escape, arrows and media keys
        // that no item took.
        FocusScope {
            id: keyLayer
            objectName: "app-key-layer"
            anchors.fill: parent
            focus: true

            // The player host owns the one video view: full screen beneath
            // the pages while the player page shows, else in the newest
            // active preview slot, else hidden.
            PlayerHost {
                id: playerHost
                objectName: "torvel-player-host"
                anchors.fill: parent

                // Pages lie inside the padding they see; x and width are not
                // mirrored, so the sides stay where the screen has them.
                FocusScope {
                    id: safeArea
                    objectName: "app-safe-area"
                    x: UiServices.safeLeft
                    y: UiServices.safeTop
                    width: parent.width - UiServices.safeLeft - UiServices.safeRight
                    height: parent.height - UiServices.safeTop - UiServices.safeBottom
                    focus: true

                    RouterView {
                        anchors.fill: parent
                        focus: true
                    }
                }

                // The text subtitles ride on the video view.
                SubtitleView {
                    video: playerHost.videoItem
                }
            }
        }

        // The LAN pairing's firewall dialog (never shown where there is no
        // firewall to check, as on this system), then the container's
        // dialogs (one modal at a time, over every page; the firewall
        // dialog's confirmation opens above it) and its snackbar; the
        // guide-channel picker lies between them, under the snackbar that
        // tells of a failed save.
        FirewallDialog {}
        UpdateSheetLayer {}
        GuideChannelPicker {}
        DialogHost {}
        SnackbarHost {}
    }
}
