import QtQuick
import Torvel

// A poster while it loads: the artwork box (2:3 unless the height is set)
// and two lines of title.
SkeletonScope {
    id: poster
    property bool heightBounded: false
    implicitWidth: 160
    implicitHeight: poster.width * 1.5 + 12 + 16 + 8 + 16

    Column {
        width: poster.width
        SkeletonBox {
            objectName: poster.objectName !== "" ? poster.objectName + "-art" : ""
            width: parent.width
            height: poster.heightBounded ? Math.max(0, poster.height - 52) : width * 1.5
            radius: 16
        }
        Item { width: 1; height: 12 }
        SkeletonLine {}
        Item { width: 1; height: 8 }
        SkeletonLine { lineWidth: 80 }
    }
}
