import QtQuick
import QtQuick.Dialogs
import Torvel

// The platform's dialog for one backup file of any type; its answer goes to
// the picker that opened it (the chosen file, or an empty address).
FileDialog {
    id: dialog
    required property FilePickAnswer answer
    fileMode: FileDialog.OpenFile
    onAccepted: dialog.answer.finish(dialog.selectedFile)
    onRejected: dialog.answer.finish("")
}
