import QtQuick
import Torvel

// A list row while it loads: a square and two lines.
SkeletonScope {
    id: rowSkeleton
    implicitWidth: 360
    implicitHeight: 56 + 16

    Row {
        x: 8
        y: 8
        width: rowSkeleton.width - 16
        spacing: 12
        SkeletonBox {
            width: 56
            height: 56
            radius: 12
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 68
            SkeletonLine {}
            Item { width: 1; height: 8 }
            SkeletonLine { lineWidth: 80 }
        }
    }
}
