pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// A card grid loading: six boxes (16:11, radius 12) in two columns.
SkeletonScope {
    id: scope
    implicitHeight: grid.height
    Grid {
        id: grid
        width: scope.width
        columns: 2
        spacing: 16
        Repeater {
            model: 6
            SkeletonBox {
                width: (grid.width - grid.spacing) / 2
                height: width / (16 / 11)
                radius: 12
            }
        }
    }
}
