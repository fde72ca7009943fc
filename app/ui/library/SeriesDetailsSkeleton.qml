import QtQuick
import Torvel

// The series page while it is read: the backdrop, a 320 and a 240 wide
// line and two full-width lines, shimmering.
Flickable {
    id: skeleton
    contentHeight: column.height + 48
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        x: 24
        y: 24
        width: skeleton.width - 48
        spacing: 16
        SkeletonBox {
            width: column.width
            height: 180
            radius: 12
        }
        SkeletonLine {
            lineWidth: 320
        }
        SkeletonLine {
            lineWidth: 240
        }
        SkeletonLine {
            width: column.width
        }
        SkeletonLine {
            width: column.width
        }
    }
}
