import QtQuick
import QtQuick.Dialogs
import Torvel

// The platform's save dialog for a finished backup, opened in the backups
// folder with the proposed name; its answer goes to the screen that opened
// it (the chosen place, or an empty address).
FileDialog {
    id: dialog
    required property FilePickAnswer answer
    fileMode: FileDialog.SaveFile
    onAccepted: dialog.answer.finish(dialog.selectedFile)
    onRejected: dialog.answer.finish("")
}
