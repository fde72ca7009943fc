import QtQuick
import Torvel

// A section's heading: a tinted icon tile of 40, 12 px, and the title
// (FitWordText in the large title style), marked as a heading.
Row {
    id: heading
    property string icon: ""
    property string title: ""
    property color color: Theme.primary
    spacing: 12
    Accessible.role: Accessible.Heading
    Accessible.name: heading.title

    IconTile {
        anchors.verticalCenter: parent.verticalCenter
        icon: heading.icon
        color: heading.color
        diameter: 40
    }
    FitWordText {
        objectName: heading.objectName !== "" ? heading.objectName + "-title" : ""
        anchors.verticalCenter: parent.verticalCenter
        width: heading.width - 52
        content: heading.title
        style: Theme.titleLargeStyle
        horizontalAlignment: Text.AlignLeft
    }
}
