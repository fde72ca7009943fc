import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The remove button of a favorite: a 20 px heart-broken icon in the primary
// colour in a 32 px circle (beside a channel tile: the primary colour at
// 12 %; over a poster: the tile surface with a border), 48 × 48 to press;
// the tooltip is its accessible name.
FocusSurface {
    id: removeButton
    property string tooltip
    property var action: null
    property bool besideTile: true

    width: 48
    height: 48
    radius: 999
    fill: "transparent"
    activate: removeButton.action
    Accessible.role: Accessible.Button
    Accessible.name: removeButton.tooltip
    ToolTip.visible: removeButton.hovered
    ToolTip.text: removeButton.tooltip

    Rectangle {
        anchors.centerIn: parent
        width: 32
        height: 32
        radius: 16
        color: removeButton.besideTile ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
                                       : Theme.surfaceContainerLowest
        border.width: removeButton.besideTile ? 0 : 1
        border.color: Theme.outline
    }
    KitIcon {
        anchors.centerIn: parent
        width: 20
        height: 20
        name: "heartBroken"
        color: Theme.primary
    }
}
