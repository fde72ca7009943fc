import QtQuick
import Torvel

// "Back to replay list" at the end of the player's action row: a light
// glass pill with the list icon, 4 from the item before it. Activation runs
// the replay's back action.
Item {
    id: holder
    // The page lets the model go with the piece; a view may outlive it by a moment.
    required property ReplayBackControl model
    property bool focusable: true
    readonly property string label: holder.model ? holder.model.label(L10n.texts) : ""

    implicitWidth: button.width + 4
    implicitHeight: button.height

    FocusSurface {
        id: button
        objectName: "replay-back-to-list"
        readonly property bool lit: showFocused
        anchors.left: parent.left
        anchors.leftMargin: 4
        width: row.implicitWidth + 40
        height: Math.max(48, row.implicitHeight + 16)
        radius: height / 2
        fill: lit ? Theme.accent : Theme.playerReplayButtonFill
        activeFocusOnTab: holder.focusable
        Accessible.name: holder.label
        Accessible.role: Accessible.Button
        activate: () => {
            if (holder.model)
                holder.model.activate()
        }

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                name: "list"
                color: button.lit ? Theme.ink : Theme.playerOnOverlay
            }
            KitText {
                objectName: "replay-back-to-list-label"
                anchors.verticalCenter: parent.verticalCenter
                content: holder.label
                style: Theme.labelStyle
                color: button.lit ? Theme.ink : Theme.playerOnOverlay
                maximumLineCount: 1
            }
        }
    }
}
