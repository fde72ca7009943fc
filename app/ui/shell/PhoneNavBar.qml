pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The phone's bottom bar: Home, Live TV, Movies, Series and "More"; the
// selected item is the current destination below 4, else "More".
FocusScope {
    id: bar
    objectName: "phoneNavBar"

    required property ShellState shellState
    property var openMore: null

    ShadowBox {
        anchors.fill: parent
        token: "cardShadow"
        radius: 0
    }
    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceContainerLowest
    }
    Rectangle {
        objectName: "phoneNavBar-border"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: Theme.hairline
    }

    Row {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 80
        Repeater {
            model: 5
            delegate: FocusSurface {
                id: navItem
                required property int index
                readonly property bool more: index === 4
                readonly property bool selected: bar.shellState.phoneSelection === index
                readonly property shellEntry entry: bar.shellState.destination(index, L10n.texts)
                objectName: more ? "phoneNavMore" : "phoneNav" + index
                width: row.width / 5
                height: row.height
                radius: 16
                fill: "transparent"
                activate: navItem.more ? () => {
                    if (typeof bar.openMore === "function")
                        bar.openMore();
                } : () => bar.shellState.switchBranch(navItem.index)
                Accessible.role: Accessible.Button
                Accessible.name: label.content
                Accessible.checked: navItem.selected

                Rectangle {
                    id: indicator
                    objectName: navItem.objectName + "-indicator"
                    visible: navItem.selected
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 12
                    width: 64
                    height: 32
                    radius: 16
                    color: Theme.primaryContainer
                }
                KitIcon {
                    anchors.centerIn: indicator
                    width: 24
                    height: 24
                    name: navItem.more ? "grid" : navItem.entry.icon
                    color: navItem.selected ? Theme.primary : Theme.onSurfaceVariant
                }
                KitText {
                    id: label
                    objectName: navItem.objectName + "-label"
                    anchors.top: indicator.bottom
                    anchors.topMargin: 4
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    content: navItem.more ? bar.shellState.moreText(L10n.texts) : navItem.entry.label
                    style: Theme.captionStyle
                    color: navItem.selected ? Theme.primary : Theme.onSurfaceVariant
                    font: Qt.font({
                        family: Theme.captionStyle.font.family,
                        pixelSize: Theme.captionStyle.font.pixelSize,
                        weight: navItem.selected ? Font.Bold : Font.Medium
                    })
                    maximumLineCount: 1
                }
            }
        }
    }
}
