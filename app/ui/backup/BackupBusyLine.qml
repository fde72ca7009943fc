import QtQuick
import QtQuick.Controls.Basic
import Torvel

// A small turning indicator and the text of what runs; with reduced motion
// the indicator stands still.
Row {
    id: line
    property string text: ""
    spacing: 10
    height: visible ? Math.max(20, label.height) : 0
    BusyIndicator {
        width: 20
        height: 20
        running: line.visible && !Theme.reduceMotion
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
