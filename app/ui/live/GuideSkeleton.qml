pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// A guide page while its list loads: a clipped, still column of skeleton
// rows, 8 apart.
Item {
    id: skeleton
    property int rows: 3
    clip: true

    Column {
        width: skeleton.width
        spacing: 8
        Repeater {
            model: skeleton.rows
            RowSkeleton {
                width: skeleton.width
            }
        }
    }
}
