import QtQuick
import Torvel

// The item count of a category pane row: a fully rounded pill; on a selected
// row the on-primary colour at 24 % with on-primary text.
Rectangle {
    id: badge
    property string text: ""
    property bool selectedRow: false

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: badge.selectedRow ? Theme.withAlpha(Theme.onPrimary, 0.24)
                            : Theme.surfaceContainerHigh

    KitText {
        id: label
        objectName: badge.objectName !== "" ? badge.objectName + "-text" : ""
        anchors.centerIn: parent
        content: badge.text
        style: Theme.tagStyle
        color: badge.selectedRow ? Theme.onPrimary : Theme.onSurfaceVariant
        maximumLineCount: 1
    }
}
