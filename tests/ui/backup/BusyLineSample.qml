import QtQuick
import Torvel

// The backup screen's busy line alone, as a screen shows it, away from the
// window's edges: the turning ring's bounds reach beyond its square.
BackupBusyLine {
    objectName: "sample-busy"
    x: 24
    y: 24
    width: 400
    text: "Restoring…"
}
