import QtQuick
import Torvel

// One row of the category pane: icon, label, lock mark and count badge.
// Selected rows carry the brand strip with on-primary text; a focused one
// the focus fill; hidden categories are drawn at 55 %.
FocusCell {
    id: tile
    required property string wire
    required property string label
    required property string icon
    required property string countText
    required property bool hidden
    required property bool locked
    required property bool selected
    required property bool fixed
    property string hiddenText: ""
    property string lockedText: ""

    readonly property color ink: tile.selected ? Theme.onPrimary : Theme.onSurface

    objectName: "category-pane-row-" + tile.wire
    radius: 12
    fill: tile.selected ? "transparent" : tile.cellFocused ? Theme.surfaceContainerHigh : Theme.surfaceContainerLow
    shadowToken: tile.selected ? "brandShadow" : ""
    opacity: tile.hidden ? 0.55 : 1
    Behavior on fill {
        ColorAnimation {
            duration: Theme.motion(120)
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: tile.hidden ? tile.label + ", " + tile.hiddenText : tile.label
    Accessible.selected: tile.selected

    GradientFill {
        objectName: tile.objectName + "-strip"
        anchors.fill: parent
        radius: 12
        visible: tile.selected
        gradient: Theme.brandStripGradient
    }

    Row {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 12
        KitIcon {
            objectName: tile.objectName + "-icon"
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: tile.icon
            color: tile.selected ? Theme.onPrimary : tile.fixed ? Theme.primary : Theme.onSurfaceVariant
        }
        KitText {
            objectName: tile.objectName + "-label"
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 20 - row.spacing - (lock.visible ? lock.width + row.spacing : 0)
                   - (badge.visible ? badge.width + row.spacing : 0)
            content: tile.label
            style: Theme.labelStyle
            color: tile.ink
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
        }
        KitIcon {
            id: lock
            objectName: tile.objectName + "-lock"
            anchors.verticalCenter: parent.verticalCenter
            visible: tile.locked
            width: 18
            height: 18
            name: "lock"
            color: tile.ink
            Accessible.role: Accessible.Graphic
            Accessible.name: tile.lockedText
        }
        CategoryCountBadge {
            id: badge
            objectName: tile.objectName + "-count"
            anchors.verticalCenter: parent.verticalCenter
            visible: tile.countText !== ""
            text: tile.countText
            selectedRow: tile.selected
        }
    }
}
