import QtQuick
import Torvel

// The update panel as the update page will host it (no close action),
// centred in the page, until that page exists.
FocusScope {
    id: sample
    anchors.fill: parent
    focus: true

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, holder.height + 64)
        boundsBehavior: Flickable.StopAtBounds
        Item {
            id: holder
            width: Math.min(560, sample.width - 48)
            height: panel.implicitHeight
            x: (sample.width - width) / 2
            y: Math.max(32, (sample.height - height) / 2)
            UpdatePanel {
                id: panel
                objectName: "update-page-panel"
                width: parent.width
                focus: true
            }
        }
    }
}
