pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The category pane while it loads: a heading line and six rows.
SkeletonScope {
    id: pane
    implicitWidth: 280
    implicitHeight: column.implicitHeight + 24

    Column {
        id: column
        x: 12
        y: 12
        width: pane.width - 24
        SkeletonLine { lineWidth: 80 }
        Item { width: 1; height: 16 }
        Repeater {
            model: 6
            Column {
                required property int index
                width: column.width
                Item { width: 1; height: parent.index > 0 ? 12 : 0 }
                SkeletonBox {
                    width: parent.width
                    height: 48
                    radius: 12
                }
            }
        }
    }
}
