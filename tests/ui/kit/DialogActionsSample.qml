import QtQuick
import Torvel

// A dialog of the application's own frame with three buttons: in a wide
// window they stand in a row, in a narrow one stacked.
FocusScope {
    id: sample
    anchors.fill: parent
    property bool answered: false

    DialogFrame {
        id: dialog
        objectName: "actions-dialog"
        anchors.fill: parent
        shown: true
        dismiss: () => dialog.shown = false
        Column {
            width: parent.width
            spacing: 16
            KitText {
                objectName: "actions-dialog-title"
                width: parent.width
                content: "The server did not answer"
                style: Theme.titleLargeStyle
            }
            DialogActions {
                objectName: "actions-dialog-actions"
                width: parent.width
                SecondaryPillButton {
                    objectName: "actions-dialog-use-anyway"
                    label: "Use anyway"
                    action: () => sample.answered = true
                }
                SecondaryPillButton {
                    objectName: "actions-dialog-cancel"
                    label: "Cancel"
                    action: () => sample.answered = true
                }
                PrimaryPillButton {
                    objectName: "actions-dialog-confirm"
                    label: "Try again"
                    autofocus: true
                    action: () => sample.answered = true
                }
            }
        }
    }
}
