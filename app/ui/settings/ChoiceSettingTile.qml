import QtQuick
import Torvel

// A choice row: the current option's label in a value pill and a chevron;
// activating it opens the picker (ChoiceDialog) and hands the value picked
// to `changed`, also the current one. No option matching `value`: no pill.
SettingsRowFrame {
    id: tile
    // settingsChoice values.
    property var options: []
    property var value: undefined
    property var changed: null
    readonly property string currentLabel: SettingsRows.currentLabel(tile.options, tile.value)

    tappable: true
    stacked: false
    valuePill: tile.currentLabel
    action: () => picker.open()
    Accessible.description: tile.currentLabel

    Item {
        id: trail
        readonly property bool hasPill: tile.currentLabel !== ""
        anchors.fill: parent
        implicitWidth: (trail.hasPill ? pill.implicitWidth + 8 : 0) + 24
        implicitHeight: Math.max(24, trail.hasPill ? pill.implicitHeight : 0)
        ValuePill {
            id: pill
            objectName: tile.objectName + "-pill"
            visible: trail.hasPill
            anchors.right: chevron.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, trail.width - 32))
            label: tile.currentLabel
        }
        KitIcon {
            id: chevron
            objectName: tile.objectName + "-chevron"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            name: "chevron"
            color: Theme.onSurfaceVariant
            mirrored: trail.LayoutMirroring.enabled
        }
    }

    SettingsChoicePicker {
        id: picker
        title: tile.title
        options: tile.options
        value: tile.value
        onChosen: value => {
            if (typeof tile.changed === "function")
                tile.changed(value);
        }
    }
}
