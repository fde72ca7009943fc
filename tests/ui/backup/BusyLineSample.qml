import QtQuick
import Torvel

// The backup screen's busy line alone, as a screen shows it.
BackupBusyLine {
    objectName: "sample-busy"
    width: 400
    text: "Restoring…"
}
