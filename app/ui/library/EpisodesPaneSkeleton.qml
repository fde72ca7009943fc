pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The episodes pane while the details load: two chip placeholders, then
// three rows of a thumbnail and three text lines. It does not scroll.
Column {
    id: skeleton
    property real thumbnailWidth: 176
    spacing: 16
    clip: true

    Row {
        spacing: 8
        SkeletonBox {
            width: 184
            height: 48
            radius: 12
        }
        SkeletonBox {
            width: 184
            height: 48
            radius: 12
        }
    }
    Repeater {
        model: 3
        delegate: Row {
            spacing: 16
            SkeletonBox {
                width: skeleton.thumbnailWidth
                height: skeleton.thumbnailWidth * 9 / 16
                radius: 12
            }
            Column {
                spacing: 8
                width: Math.max(0, skeleton.width - skeleton.thumbnailWidth - 16)
                SkeletonLine {
                    lineWidth: 240
                }
                SkeletonLine {
                    lineWidth: 120
                }
                SkeletonLine {
                    width: parent.width
                }
            }
        }
    }
}
