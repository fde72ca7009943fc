pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// A titled section of a settings screen: the heading (the icon in a tile of
// the accent colour, the title) over a card that stacks the rows (the
// section's children) with a thin divider between consecutive rows, none
// before the first or after the last.
Column {
    id: section
    property string title: ""
    property string icon: ""
    property color accent: Theme.primary
    default property alias rows: rowColumn.data
    // The rows shown (a Repeater that makes them is not one).
    readonly property var shownRows: Array.from(rowColumn.visibleChildren).filter(child => !(child instanceof Repeater))

    spacing: 12

    SectionHeading {
        objectName: section.objectName + "-heading"
        width: section.width
        icon: section.icon
        title: section.title
        color: section.accent
    }
    SettingsCard {
        width: section.width
        padding: 0
        Item {
            width: section.width
            height: rowColumn.height
            Column {
                id: rowColumn
                width: parent.width
            }
            Repeater {
                model: section.shownRows.length
                delegate: Rectangle {
                    id: divider
                    required property int index
                    objectName: section.objectName + "-divider-" + divider.index
                    visible: SettingsKit.dividerAbove(divider.index, section.shownRows.length)
                    x: 16
                    width: section.width - 32
                    height: 1
                    y: section.shownRows[divider.index] ? section.shownRows[divider.index].y : 0
                    color: Theme.outlineVariant
                }
            }
        }
    }
}
