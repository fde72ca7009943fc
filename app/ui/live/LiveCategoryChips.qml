pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The phone layout's strip of categories: All, Recently watched, My
// favorites (when there are any), then the visible categories.
Flickable {
    id: chips
    required property LiveTvScreenState screen
    readonly property var entries: {
        chips.screen.revision; // read again with every change of the screen
        return chips.screen.chips(L10n.texts);
    }
    objectName: "live-chips"
    height: 56
    contentWidth: chipRow.implicitWidth
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    Nav.group: true

    Row {
        id: chipRow
        height: parent.height
        Repeater {
            model: chips.entries
            Item {
                id: slot
                required property liveCategoryChip modelData
                width: chip.width + 4
                height: chips.height
                LiveCategoryChip {
                    id: chip
                    objectName: "live-chip-" + slot.modelData.wire
                    anchors.verticalCenter: parent.verticalCenter
                    label: slot.modelData.label
                    icon: slot.modelData.icon
                    locked: slot.modelData.locked
                    selected: slot.modelData.selected
                    tapped: () => chips.screen.selectChip(slot.modelData.wire)
                }
            }
        }
    }
}
