pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// A block of a title, an optional subtitle and one chip per option flowing
// from the start edge; the selected chip is filled with the coral-to-pink
// gradient. Activating a chip calls `changed` with its value, also when it
// is selected. With `autofocus` the first chip takes the initial focus; the
// block itself is not focusable.
Item {
    id: group
    property string title: ""
    property string subtitle: ""
    // settingsChoice values.
    property var options: []
    property var value: undefined
    property var changed: null
    property bool autofocus: false
    readonly property int selectedIndex: SettingsRows.currentIndex(group.options, group.value)
    readonly property int focusIndex: SettingsRows.chipFocus(group.autofocus, group.options.length)

    implicitWidth: 320
    implicitHeight: Math.max(48, column.implicitHeight + 24)
    // A section stretches its rows.
    width: parent ? parent.width : implicitWidth

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        y: 12
        spacing: 2
        FitWordText {
            objectName: group.objectName + "-title"
            width: parent.width
            content: group.title
            style: Theme.titleStyle
            horizontalAlignment: Text.AlignLeft
        }
        KitText {
            objectName: group.objectName + "-subtitle"
            width: parent.width
            visible: group.subtitle !== ""
            content: group.subtitle
            style: Theme.captionStyle
            maximumLineCount: 3
            horizontalAlignment: Text.AlignLeft
        }
        Item {
            width: 1
            height: 10
        }
        Flow {
            id: chips
            width: parent.width
            spacing: 10
            Repeater {
                model: group.options
                delegate: FocusSurface {
                    id: chip
                    required property settingsChoice modelData
                    required property int index
                    readonly property bool selected: chip.index === group.selectedIndex
                    objectName: group.objectName + "-chip-" + chip.index
                    width: Math.min(chips.width, chipLabel.implicitWidth + 40)
                    height: 48
                    radius: 24
                    fill: chip.selected ? "transparent" : Theme.surfaceContainerLow
                    focus: chip.index === group.focusIndex
                    activate: () => {
                        if (typeof group.changed === "function")
                            group.changed(chip.modelData.value);
                    }
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: chip.modelData.label
                    Accessible.checked: chip.selected
                    Accessible.checkable: true

                    GradientFill {
                        anchors.fill: parent
                        visible: chip.selected
                        radius: 24
                        gradient: Theme.brandStripGradient
                        mirrored: chip.LayoutMirroring.enabled
                    }
                    Rectangle {
                        anchors.fill: parent
                        visible: !chip.selected
                        radius: 24
                        color: "transparent"
                        border.width: 1
                        border.color: Theme.outline
                    }
                    KitText {
                        id: chipLabel
                        objectName: chip.objectName + "-label"
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, chip.width - 32)
                        content: chip.modelData.label
                        style: Theme.labelBoldStyle
                        color: chip.selected ? Theme.onPrimary : Theme.onSurface
                        maximumLineCount: 1
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
            }
        }
    }
}
