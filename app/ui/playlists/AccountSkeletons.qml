pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// Four 96-pixel blocks, 16 apart, standing in for the account's details.
Column {
    id: blocks
    spacing: 16
    SkeletonScope {
        width: blocks.width
        height: inner.height
        Column {
            id: inner
            width: parent.width
            spacing: 16
            Repeater {
                model: 4
                SkeletonBox {
                    required property int index
                    objectName: "account-skeleton-" + index
                    width: inner.width
                    height: 96
                    radius: 24
                }
            }
        }
    }
}
