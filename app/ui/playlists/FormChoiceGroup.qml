pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// Chips that wrap onto further lines; a chip is selected when its value is
// `selected`, and activating one calls `choose` with its value, also when
// it is already selected. Options are the page's playlistFormChoice values.
// An arrow from outside lands on the selected chip.
Column {
    id: group
    property string caption: ""
    property var options: []
    property var selected
    property var choose: null

    spacing: 8
    Nav.entry: {
        for (let i = 0; i < chips.count; ++i) {
            const chip = chips.itemAt(i);
            if (chip && chip.chosen)
                return chip;
        }
        return null;
    }

    KitText {
        visible: group.caption !== ""
        width: parent.width
        content: group.caption
        style: Theme.labelStyle
    }
    Flow {
        width: parent.width
        spacing: 8
        Repeater {
            id: chips
            model: group.options
            delegate: FocusSurface {
                id: chip
                required property playlistFormChoice modelData
                readonly property bool chosen: modelData.value === group.selected
                objectName: modelData.key
                radius: 999
                height: Math.max(48, chipRow.implicitHeight + 16)
                width: chipRow.implicitWidth + 32
                fill: chip.chosen ? "transparent" : Theme.surface
                activate: () => group.choose(chip.modelData.value)
                Accessible.role: Accessible.RadioButton
                Accessible.checked: chip.chosen
                Accessible.name: modelData.label
                GradientFill {
                    anchors.fill: parent
                    visible: chip.chosen
                    radius: height / 2
                    gradient: Theme.brandStripGradient
                    mirrored: chip.LayoutMirroring.enabled
                }
                Rectangle {
                    anchors.fill: parent
                    visible: !chip.chosen
                    radius: height / 2
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.outline
                }
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 6
                    KitIcon {
                        visible: chip.chosen
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 18
                        name: "check"
                        color: Theme.onPrimary
                    }
                    KitText {
                        anchors.verticalCenter: parent.verticalCenter
                        content: chip.modelData.label
                        style: Theme.labelStyle
                        color: chip.chosen ? Theme.onPrimary : Theme.onSurface
                    }
                }
            }
        }
    }
}
