pragma ComponentBehavior: Bound

import QtQuick
import Torvel

// A home row while its data loads: a title placeholder above a still row of
// six poster placeholders of the tile width and the row height, all under
// one shimmer (none under reduce motion). `bottomPadding` is 0 inside the
// page's sections and 32 on the loading page.
SkeletonScope {
    id: loading
    property real tileWidth: 176
    property real rowHeight: 300
    property real bottomPadding: 0

    implicitWidth: 720
    implicitHeight: 24 + 12 + loading.rowHeight + loading.bottomPadding
    clip: true

    SkeletonBox {
        objectName: loading.objectName !== "" ? loading.objectName + "-title" : ""
        anchors.left: parent.left
        anchors.leftMargin: 24
        width: 160
        height: 24
        radius: 8
    }
    Row {
        objectName: loading.objectName !== "" ? loading.objectName + "-tiles" : ""
        anchors.left: parent.left
        anchors.leftMargin: 24
        y: 36
        spacing: 16
        Repeater {
            model: 6
            PosterSkeleton {
                required property int index
                objectName: loading.objectName !== "" ? loading.objectName + "-tile-" + index : ""
                width: loading.tileWidth
                height: loading.rowHeight
                heightBounded: true
            }
        }
    }
}
