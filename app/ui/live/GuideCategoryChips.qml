pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The category chips of the TV guide: "All channels", "My favorites"
// while there are favorites, then the visible categories, in a horizontal
// row that the remote walks with Left and Right.
ListView {
    id: chips
    // GuideChipView values: the selector's wire text, the label, selected.
    required property var entries
    property var select: null

    objectName: "guide-category-chips"
    height: GuidePage.chipRowHeight(Theme.sp(14) / 14)
    orientation: ListView.Horizontal
    boundsBehavior: Flickable.StopAtBounds
    keyNavigationEnabled: false
    clip: true
    Nav.group: true
    // By count: a new list of as many chips changes them in place.
    model: chips.entries.length

    delegate: Item {
        id: slot
        required property int index
        readonly property guideChipView modelData: chips.entries[slot.index]
        width: chip.implicitWidth + 8
        height: chips.height
        SelectChip {
            id: chip
            objectName: "guide-chip-" + slot.modelData.value
            anchors.verticalCenter: parent.verticalCenter
            width: implicitWidth
            height: Math.max(48, chips.height - 8)
            label: slot.modelData.label
            selected: slot.modelData.selected
            tapped: () => {
                if (chips.select)
                    chips.select(slot.modelData.value);
            }
        }
    }
}
