pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// Results on their way: one placeholder strip with a route section, two
// otherwise; each a header line over as many poster-sized boxes as the
// strip shows posters, rounded up. It does not scroll.
Item {
    id: placeholder
    property int strips: 2
    property int tiles: 4
    property real tileWidth: 176
    property real tileHeight: 300

    clip: true

    SkeletonScope {
        anchors.fill: parent
        Column {
            width: placeholder.width
            spacing: 24
            Repeater {
                model: placeholder.strips
                Column {
                    id: stripBox
                    required property int index
                    objectName: placeholder.objectName + "-strip-" + stripBox.index
                    x: 24
                    width: placeholder.width - 48
                    spacing: 16
                    SkeletonLine {
                        lineWidth: Math.min(220, stripBox.width)
                    }
                    Row {
                        spacing: 16
                        Repeater {
                            model: placeholder.tiles
                            SkeletonBox {
                                width: placeholder.tileWidth
                                height: placeholder.tileHeight
                                radius: 16
                            }
                        }
                    }
                }
            }
        }
    }
}
