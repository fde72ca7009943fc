import QtQuick
import Torvel

// The dialog of the check-and-save flow: the unreachable server (use
// anyway, try again, cancel) or a message with OK.
DialogFrame {
    id: dialog
    required property PlaylistFormModel form
    required property PlaylistFormDialogPart flowDialog
    required property playlistFormLabels labels
    readonly property bool unreachable: dialog.flowDialog.unreachable

    objectName: "playlists-dialog"
    shown: dialog.flowDialog.shown
    dismiss: () => dialog.form.dismissDialog()

    Column {
        width: parent.width
        spacing: 16
        Item {
            width: parent.width
            height: 72
            visible: dialog.unreachable
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 72
                height: 72
                radius: 36
                color: Theme.toneFill(Theme.Danger)
                KitIcon {
                    anchors.centerIn: parent
                    width: 36
                    height: 36
                    name: dialog.flowDialog.icon
                    color: Theme.toneInk(Theme.Danger)
                }
            }
        }
        KitText {
            objectName: "playlists-dialog-title"
            width: parent.width
            content: dialog.flowDialog.title
            style: Theme.titleLargeStyle
            horizontalAlignment: dialog.unreachable ? Text.AlignHCenter : Text.AlignLeft
        }
        KitText {
            objectName: "playlists-dialog-message"
            width: parent.width
            content: dialog.flowDialog.message
            style: Theme.mutedBodyStyle
            horizontalAlignment: dialog.unreachable ? Text.AlignHCenter : Text.AlignLeft
        }
        DialogActions {
            visible: dialog.unreachable
            width: parent.width
            SecondaryPillButton {
                objectName: "playlists-dialog-use-anyway"
                label: dialog.labels.useAnyway
                action: () => dialog.form.answerDialog("useAnyway")
            }
            PrimaryPillButton {
                objectName: "playlists-dialog-retry"
                autofocus: dialog.unreachable
                label: dialog.labels.tryAgain
                action: () => dialog.form.answerDialog("retry")
            }
            SecondaryPillButton {
                objectName: "playlists-dialog-cancel"
                label: dialog.labels.cancel
                action: () => dialog.form.answerDialog("cancel")
            }
        }
        DialogActions {
            visible: !dialog.unreachable
            width: parent.width
            PrimaryPillButton {
                objectName: "playlists-dialog-ok"
                autofocus: !dialog.unreachable
                label: dialog.labels.ok
                action: () => dialog.form.dismissDialog()
            }
        }
    }
}
