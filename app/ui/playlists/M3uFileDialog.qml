import QtQuick
import Torvel

// The kit's file dialog for one file of any type, opened in the home folder;
// its answer goes to the picker that opened it (the chosen file, or an
// empty address).
KitFileDialog {
    id: dialog
    required property FilePickAnswer answer
    objectName: "m3u-file-dialog"
    mode: FileDialogModel.Open
    onFinished: file => dialog.answer.finish(file)
}
