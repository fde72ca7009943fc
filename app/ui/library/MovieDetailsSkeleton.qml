import QtQuick
import Torvel

// The movie details page while its row is read.
Flickable {
    id: skeleton
    contentWidth: width
    contentHeight: column.height + 48
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    SkeletonScope {
        anchors.fill: parent
        Column {
            id: column
            x: 24
            y: 24
            width: skeleton.width - 48
            spacing: 0
            SkeletonBox { width: column.width; height: 180; radius: 12 }
            Item { width: 1; height: 24 }
            SkeletonLine { lineWidth: 320 }
            Item { width: 1; height: 8 }
            SkeletonLine { lineWidth: 240 }
            Item { width: 1; height: 12 }
            SkeletonLine {}
            Item { width: 1; height: 4 }
            SkeletonLine {}
            Item { width: 1; height: 4 }
            SkeletonLine { lineWidth: 240 }
        }
    }
}
