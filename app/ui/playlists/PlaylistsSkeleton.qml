pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The tab while its playlists load: a title line 170 wide and, 24 below,
// three card placeholders 112 high, 16 apart, inside 24 of padding.
SkeletonScope {
    id: skeleton

    Column {
        x: 24
        y: 24
        width: skeleton.width - 48
        spacing: 0
        SkeletonLine {
            objectName: "playlists-loading-title"
            anchors.left: parent.left
            lineWidth: 170
        }
        Item {
            width: 1
            height: 24
        }
        Column {
            width: parent.width
            spacing: 16
            Repeater {
                model: 3
                delegate: SkeletonBox {
                    required property int index
                    objectName: "playlists-loading-card-" + index
                    width: parent ? parent.width : 0
                    height: 112
                    radius: 24
                }
            }
        }
    }
}
