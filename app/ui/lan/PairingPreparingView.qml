pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// Grey shapes of the waiting page under one shimmer while the session
// starts: the QR card's square, three step rows and two bars; the square
// beside the rows on wide pages, above them on narrow ones.
SkeletonScope {
    id: view
    property bool wide: false
    property string label
    objectName: "pairing-preparing"
    implicitHeight: view.wide ? 288 : 288 + 24 + rows.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: view.label

    SkeletonBox {
        id: square
        x: view.wide ? (view.LayoutMirroring.enabled ? view.width - width : 0) : (view.width - width) / 2
        width: 288
        height: 288
        radius: 24
    }
    Column {
        id: rows
        x: view.wide ? (view.LayoutMirroring.enabled ? 0 : square.width + 32) : 0
        y: view.wide ? 0 : square.height + 24
        width: view.wide ? view.width - square.width - 32 : view.width
        spacing: 14
        Repeater {
            model: 3
            delegate: SkeletonBox {
                width: rows.width * 0.8
                height: 28
                radius: 14
            }
        }
        SkeletonBox {
            width: rows.width
            height: 120
            radius: 24
        }
        SkeletonBox {
            width: rows.width * 0.5
            height: 48
            radius: 24
        }
    }
}
