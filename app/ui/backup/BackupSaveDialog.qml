import QtQuick
import Torvel

// The kit's save dialog for a finished backup, opened in the backups folder
// with the proposed name (".json" added to a name typed without it); its
// answer goes to the screen that opened it (the chosen place, or an empty
// address).
KitFileDialog {
    id: dialog
    required property FilePickAnswer answer
    objectName: "backup-save-dialog"
    mode: FileDialogModel.Save
    suffix: "json"
    onFinished: file => dialog.answer.finish(file)
}
