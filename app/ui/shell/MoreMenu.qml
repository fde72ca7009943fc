pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The phone's More sheet: "Explore" with Search, Favorites, Playlists and
// Settings, then "Profile" with the profile entries. Choosing closes the
// sheet first, then goes.
Popup {
    id: sheet
    objectName: "moreMenu"

    required property ShellState shellState

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? parent.width : 360
    height: Math.min(implicitHeight, parent ? parent.height : 640)
    x: 0
    y: parent ? parent.height - height : 0
    padding: 20
    topPadding: 12

    function choose(action) {
        sheet.close();
        action();
    }

    background: Rectangle {
        color: Theme.surfaceContainerLowest
        radius: 28
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 28
            color: parent.color
        }
    }

    Flickable {
        anchors.fill: parent
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        LayoutMirroring.enabled: L10n.rightToLeft
        LayoutMirroring.childrenInherit: true

        Column {
            id: column
            width: parent.width
            spacing: 8
            Rectangle {
                objectName: "moreMenu-handle"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 32
                height: 4
                radius: 2
                color: Theme.outlineVariant
            }
            KitText {
                objectName: "moreMenu-explore"
                width: parent.width
                content: sheet.shellState.exploreText(L10n.texts)
                style: Theme.titleStyle
                font: Qt.font({
                    family: Theme.titleStyle.font.family,
                    pixelSize: Theme.titleStyle.font.pixelSize,
                    weight: Font.Bold
                })
            }
            Repeater {
                model: 4
                delegate: ActionTile {
                    id: destinationTile
                    required property int index
                    readonly property int destination: index + 4
                    readonly property shellEntry entry: sheet.shellState.destination(destinationTile.destination, L10n.texts)
                    objectName: "moreMenuDestination" + destinationTile.destination
                    width: column.width
                    label: destinationTile.entry.label
                    icon: destinationTile.entry.icon
                    action: () => sheet.choose(() => sheet.shellState.switchBranch(destinationTile.destination))
                }
            }
            KitText {
                objectName: "moreMenu-profile"
                width: parent.width
                topPadding: 8
                content: sheet.shellState.profileText(L10n.texts)
                style: Theme.titleStyle
                font: Qt.font({
                    family: Theme.titleStyle.font.family,
                    pixelSize: Theme.titleStyle.font.pixelSize,
                    weight: Font.Bold
                })
            }
            Repeater {
                model: 4
                delegate: ActionTile {
                    id: profileTile
                    required property int index
                    readonly property shellEntry entry: sheet.shellState.profileEntry(profileTile.index, L10n.texts)
                    objectName: "moreMenuProfile" + profileTile.index
                    width: column.width
                    label: profileTile.entry.label
                    icon: profileTile.entry.icon
                    action: () => sheet.choose(() => sheet.shellState.openProfileEntry(profileTile.index))
                }
            }
        }
    }
}
