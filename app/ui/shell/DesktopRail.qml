pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The desktop navigation rail: collapsed (88) below a window width of 1100,
// extended (264) from it. The brand header leads, the eight destinations
// follow, the Profile control trails; a short window scrolls the rail.
FocusScope {
    id: rail
    objectName: "desktopRail"

    required property ShellState shellState
    property bool extended: false
    property var openProfile: null

    // The arrow hand-over enters at the destination of the page shown.
    function entryItem() {
        return destinations.itemAt(Math.max(0, rail.shellState.currentBranch));
    }
    Component.onCompleted: rail.shellState.railList = rail

    // A position `offset` from the start edge (the right one when mirrored).
    function startX(offset, itemWidth, parentWidth) {
        return rail.LayoutMirroring.enabled ? parentWidth - offset - itemWidth : offset;
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceContainerLowest
    }

    Flickable {
        id: scroll
        objectName: "desktopRailScroll"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + trailing.height + 32)

        Column {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 16
            spacing: 4

            Row {
                id: brand
                objectName: "desktopRail-brand"
                x: rail.extended ? rail.startX(20, width, column.width) : (column.width - width) / 2
                height: 56
                spacing: 12
                BrandMark {
                    id: mark
                    size: 44
                    anchors.verticalCenter: parent.verticalCenter
                }
                KitText {
                    objectName: "desktopRail-brand-word"
                    visible: rail.extended
                    anchors.verticalCenter: parent.verticalCenter
                    content: "Torvel"
                    style: Theme.titleLargeStyle
                    font: Qt.font({
                        family: Theme.titleLargeStyle.font.family,
                        pixelSize: Theme.titleLargeStyle.font.pixelSize,
                        weight: Font.Bold,
                        letterSpacing: -0.5
                    })
                }
            }

            Item {
                width: 1
                height: 8
            }

            Repeater {
                id: destinations
                model: 8
                delegate: FocusSurface {
                    id: destination
                    required property int index
                    readonly property bool selected: rail.shellState.currentBranch === index
                    readonly property shellEntry entry: rail.shellState.destination(index, L10n.texts)
                    objectName: "desktopDestination" + index
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    width: column.width - 24
                    height: rail.extended ? 56 : (destination.selected ? 64 : 48)
                    radius: rail.extended ? 28 : 16
                    fill: "transparent"
                    activate: () => rail.shellState.switchShellTab(destination.index)
                    Accessible.role: Accessible.Button
                    Accessible.name: destination.entry.label
                    Accessible.checked: destination.selected

                    Rectangle {
                        id: pill
                        objectName: destination.objectName + "-indicator"
                        visible: destination.selected
                        width: 56
                        height: 32
                        radius: 16
                        color: Theme.primary
                        x: rail.extended ? rail.startX(8, width, destination.width) : (destination.width - width) / 2
                        y: rail.extended ? (destination.height - height) / 2 : 4
                    }
                    KitIcon {
                        anchors.centerIn: pill
                        width: 24
                        height: 24
                        name: destination.entry.icon
                        color: destination.selected ? Theme.onPrimary : Theme.onSurfaceVariant
                    }
                    KitText {
                        objectName: destination.objectName + "-label"
                        visible: rail.extended || destination.selected
                        width: rail.extended ? destination.width - 8 - 56 - 12 - 12 : destination.width
                        x: rail.extended ? rail.startX(8 + 56 + 12, width, destination.width) : 0
                        y: rail.extended ? (destination.height - height) / 2 : pill.y + pill.height + 2
                        horizontalAlignment: rail.extended ? Text.AlignLeft : Text.AlignHCenter
                        content: destination.entry.label
                        style: Theme.labelStyle
                        color: destination.selected ? Theme.primary : Theme.onSurfaceVariant
                        font: Qt.font({
                            family: Theme.labelStyle.font.family,
                            pixelSize: Theme.labelStyle.font.pixelSize,
                            weight: destination.selected ? Font.Bold : Font.Medium
                        })
                        maximumLineCount: 1
                    }
                }
            }
        }

        // The Profile control: a text button when extended, an icon button
        // with a tooltip when collapsed.
        FocusSurface {
            id: trailing
            objectName: "desktopRailProfile"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            x: rail.extended ? 12 : (column.width - width) / 2
            width: rail.extended ? column.width - 24 : 48
            height: 48
            radius: 24
            fill: "transparent"
            activate: typeof rail.openProfile === "function" ? rail.openProfile : null
            Accessible.role: Accessible.Button
            Accessible.name: profileText.content

            KitIcon {
                id: profileIcon
                x: rail.extended ? rail.startX(16, width, trailing.width) : (trailing.width - width) / 2
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                name: "account"
                color: Theme.primary
            }
            KitText {
                id: profileText
                objectName: "desktopRailProfile-label"
                visible: rail.extended
                width: trailing.width - 16 - 24 - 12 - 12
                x: rail.startX(16 + 24 + 12, width, trailing.width)
                anchors.verticalCenter: parent.verticalCenter
                content: rail.shellState.profileText(L10n.texts)
                style: Theme.labelBoldStyle
                color: Theme.primary
                maximumLineCount: 1
            }
            ToolTip.visible: !rail.extended && trailing.hovered
            ToolTip.text: profileText.content
        }
    }
}
