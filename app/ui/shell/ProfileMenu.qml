pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The profile menu of the television and desktop rails: "Profile" and the
// four entries; Account takes the focus first. Choosing closes the dialog
// first, then goes.
Popup {
    id: menu
    objectName: "profileMenu"

    required property ShellState shellState

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(560, (parent ? parent.width : 600) - 48)
    height: Math.min(implicitHeight, (parent ? parent.height : 600) - 48)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 24
    // Every opening starts on Account, whichever entry was chosen before.
    onAboutToShow: {
        const first = entries.itemAt(0);
        if (first)
            first.focus = true;
    }
    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: Theme.motion(100)
        }
    }

    background: Item {
        ShadowBox {
            anchors.fill: parent
            token: "raisedShadow"
            radius: 24
        }
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: Theme.surfaceContainerLowest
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
            spacing: 12
            KitText {
                objectName: "profileMenu-title"
                width: parent.width
                content: menu.shellState.profileText(L10n.texts)
                style: Theme.titleLargeStyle
                font: Qt.font({
                    family: Theme.titleLargeStyle.font.family,
                    pixelSize: Theme.titleLargeStyle.font.pixelSize,
                    weight: Font.Bold
                })
            }
            Repeater {
                id: entries
                model: 4
                delegate: ActionTile {
                    id: entryTile
                    required property int index
                    readonly property shellEntry entry: menu.shellState.profileEntry(entryTile.index, L10n.texts)
                    objectName: "profileMenuEntry" + entryTile.index
                    width: column.width
                    label: entryTile.entry.label
                    icon: entryTile.entry.icon
                    autofocus: entryTile.index === 0
                    action: () => {
                        menu.close();
                        menu.shellState.openProfileEntry(entryTile.index);
                    }
                }
            }
        }
    }
}
