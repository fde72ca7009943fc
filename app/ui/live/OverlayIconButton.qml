import QtQuick
import Torvel

// A 48 by 48 circle over the video in #0E0A18 at 72 % with a white border
// and a white icon at 24. Without an action it is dimmed (border at 15 %,
// icon at 38 %) and activation does nothing. 4 free on its start side.
Item {
    id: holder
    property string icon
    // () => …, or null: disabled.
    property var action: null
    property bool focusable: true
    property string accessibleName: ""
    readonly property bool enabledAction: holder.action !== null && holder.action !== undefined
    readonly property alias surface: circle

    implicitWidth: 52
    implicitHeight: 48

    FocusSurface {
        id: circle
        objectName: holder.objectName !== "" ? holder.objectName + "-surface" : ""
        anchors.left: parent.left
        anchors.leftMargin: 4
        width: 48
        height: 48
        radius: 24
        fill: Theme.liveOverlayFill
        activeFocusOnTab: holder.focusable
        Accessible.role: Accessible.Button
        Accessible.name: holder.accessibleName
        activate: () => {
            if (holder.enabledAction)
                holder.action();
        }

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 1
            border.color: holder.enabledAction ? Theme.liveOverlayButtonBorder : Theme.liveOverlayButtonBorderDim
        }
        KitIcon {
            objectName: holder.objectName !== "" ? holder.objectName + "-icon" : ""
            anchors.centerIn: parent
            width: 24
            height: 24
            name: holder.icon
            color: Theme.liveOverlayInk
            opacity: holder.enabledAction ? 1 : 0.38
        }
    }
}
