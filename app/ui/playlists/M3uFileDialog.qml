import QtQuick
import Torvel

// The kit's file dialog for one file of any type, opened in the folder its
// picker gives; its answer goes to that picker (the chosen file, or an
// empty address, and the folder shown at the end).
KitFileDialog {
    id: dialog
    required property FilePickAnswer answer
    objectName: "m3u-file-dialog"
    mode: FileDialogModel.Open
    onFinished: file => dialog.answer.finishIn(file, dialog.controller.folder)
}
