pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The day chips of a guide page in a horizontal row that the remote walks
// with Left and Right. After it is first shown, and whenever the selected
// day changes, the selected chip is brought to the row's centre after the
// frame (animated over 120 ms, at once under reduce motion).
Flickable {
    id: strip
    // GuideChipView values: the day offset as text, the label, selected.
    required property var chips
    required property string semanticLabel
    property var select: null
    readonly property int selectedDay: {
        for (let i = 0; i < strip.chips.length; ++i) {
            if (strip.chips[i].selected)
                return Number(strip.chips[i].value);
        }
        return 0x7fffffff;
    }
    // How many times the row scrolled to its selected chip (read by tests).
    property int centredCount: 0

    objectName: "day-strip"
    height: GuidePage.chipRowHeight(Theme.sp(14) / 14)
    contentWidth: row.implicitWidth
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    Nav.group: true
    Accessible.role: Accessible.Grouping
    Accessible.name: strip.semanticLabel

    function chipOf(day) {
        for (let i = 0; i < chipRepeater.count; ++i) {
            const slot = chipRepeater.itemAt(i);
            if (slot && Number(slot.chipData.value) === day)
                return slot;
        }
        return null;
    }
    function centreSelected(animated) {
        const slot = strip.chipOf(strip.selectedDay);
        if (!slot)
            return;
        const chipWidth = slot.width - 8;
        // The slot's x counts from the row's left edge in both directions.
        const target = Math.max(0, Math.min(strip.contentWidth - strip.width,
                                            slot.x + chipWidth / 2 - strip.width / 2));
        strip.centredCount += 1;
        if (animated && !Theme.reduceMotion) {
            centreMove.to = target;
            centreMove.restart();
        } else {
            centreMove.stop();
            strip.contentX = target;
        }
    }
    onSelectedDayChanged: Qt.callLater(() => strip.centreSelected(true))
    Component.onCompleted: Qt.callLater(() => strip.centreSelected(false))
    onWidthChanged: Qt.callLater(() => strip.centreSelected(false))

    NumberAnimation {
        id: centreMove
        target: strip
        property: "contentX"
        duration: 120
    }

    Row {
        id: row
        height: strip.height
        Repeater {
            id: chipRepeater
            // By count: a new list of the same days changes the chips in place.
            model: strip.chips.length
            Item {
                id: slot
                required property int index
                readonly property guideChipView chipData: strip.chips[slot.index]
                width: chip.implicitWidth + 8
                height: row.height
                SelectChip {
                    id: chip
                    objectName: "day-chip-" + slot.chipData.value
                    anchors.verticalCenter: parent.verticalCenter
                    x: 0
                    width: implicitWidth
                    height: Math.max(48, row.height - 8)
                    label: slot.chipData.label
                    selected: slot.chipData.selected
                    tapped: () => {
                        if (strip.select)
                            strip.select(Number(slot.chipData.value));
                    }
                }
            }
        }
    }
}
