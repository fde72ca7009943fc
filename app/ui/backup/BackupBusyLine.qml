import QtQuick
import Torvel

// A small turning ring and the text of what runs; with reduced motion the
// ring stands still, drawn as it is (the kit's ring, not a control that
// fades out when it stops).
Row {
    id: line
    property string text: ""
    spacing: 10
    height: visible ? Math.max(20, label.height) : 0
    FirewallSpinner {
        objectName: line.objectName !== "" ? line.objectName + "-ring" : ""
        anchors.verticalCenter: parent.verticalCenter
    }
    KitText {
        id: label
        objectName: line.objectName + "-text"
        width: (line.parent ? line.parent.width : 300) - 30
        content: line.text
        style: Theme.mutedBodyStyle
        anchors.verticalCenter: parent.verticalCenter
    }
}
