pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The numbered steps; the numbers' circles cycle coral, blue, green.
Column {
    id: steps
    property var items: []
    property bool wide: false
    spacing: steps.wide ? 10 : 14
    Repeater {
        model: steps.items
        Row {
            id: stepRow
            required property int index
            required property string modelData
            objectName: "pairing-step-" + stepRow.index
            width: steps.width
            spacing: 12
            Rectangle {
                width: 28
                height: 28
                radius: 14
                readonly property color tint: [Theme.coral, Theme.blue, Theme.green][stepRow.index % 3]
                color: Theme.withAlpha(tint, 0.16)
                KitText {
                    anchors.centerIn: parent
                    content: String(stepRow.index + 1)
                    style: Theme.labelBoldStyle
                    color: parent.tint
                }
            }
            KitText {
                width: stepRow.width - 40
                anchors.verticalCenter: parent.verticalCenter
                content: stepRow.modelData
                maximumLineCount: 3
                style: Theme.bodyStyle
            }
        }
    }
}
