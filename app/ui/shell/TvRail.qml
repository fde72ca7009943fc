pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The television rail: a rounded card with the brand header, the eight
// destinations as a focusable list (its last focused item is remembered)
// and the Profile row.
FocusScope {
    id: rail
    objectName: "tvRail"

    required property ShellState shellState
    property var openProfile: null
    readonly property alias list: list

    Component.onCompleted: rail.shellState.railList = list

    ShadowBox {
        anchors.fill: card
        token: "cardShadow"
        radius: 24
    }
    Rectangle {
        id: card
        anchors.fill: parent
        radius: 24
        color: Theme.surfaceContainerLowest
    }

    Column {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        Row {
            spacing: 12
            width: parent.width
            BrandMark {
                id: mark
                size: 44
                anchors.verticalCenter: parent.verticalCenter
            }
            KitText {
                objectName: "tvRail-brand"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - mark.width - 12
                content: "Torvel"
                style: Theme.titleLargeStyle
                font: Qt.font({
                    family: Theme.titleLargeStyle.font.family,
                    pixelSize: Theme.titleLargeStyle.font.pixelSize,
                    weight: Font.Bold,
                    letterSpacing: -0.5
                })
                maximumLineCount: 2
            }
        }
    }

    FocusList {
        id: list
        objectName: "tvRailList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.topMargin: 8
        anchors.bottom: divider.top
        anchors.bottomMargin: 4
        focus: true
        model: 8
        positionKey: "shellRail"
        initialIndex: Math.max(0, rail.shellState.currentBranch)
        // Room for the focus ring around the items; eight items and that
        // room fill the height.
        itemExtent: rail.shellState.tvItemExtent(list.height - 8)
        activate: index => rail.shellState.switchShellTab(index)
        delegate: FocusCell {
            id: item
            objectName: "tvDestination" + index
            readonly property bool selected: rail.shellState.currentBranch === index
            readonly property shellEntry entry: rail.shellState.destination(index, L10n.texts)
            radius: height / 2
            fill: item.cellFocused ? Theme.surfaceContainerLow : Theme.surfaceContainerLowest
            Accessible.role: Accessible.Button
            Accessible.name: item.entry.label
            Accessible.checked: item.selected

            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                visible: item.selected
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop {
                        position: 0
                        color: Theme.coral
                    }
                    GradientStop {
                        position: 1
                        color: Theme.pink
                    }
                }
            }
            readonly property color ink: item.selected ? Theme.onPrimary : item.cellFocused ? Theme.onSurface : Theme.onSurfaceVariant
            Row {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 12
                KitIcon {
                    id: icon
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    name: item.entry.icon
                    color: item.ink
                }
                KitText {
                    objectName: "tvDestination" + item.index + "-label"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - icon.width - 12
                    content: item.entry.label
                    style: Theme.titleStyle
                    color: item.ink
                    font: Qt.font({
                        family: Theme.titleStyle.font.family,
                        pixelSize: Theme.titleStyle.font.pixelSize,
                        weight: item.selected ? Font.Bold : Font.Medium
                    })
                    maximumLineCount: 1
                }
            }
        }
    }

    Rectangle {
        id: divider
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: profile.top
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 8
        height: 1
        color: Theme.hairline
    }

    FocusSurface {
        id: profile
        objectName: "tvRailProfile"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        height: 44
        radius: 22
        fill: profile.activeFocus ? Theme.surfaceContainerLow : Theme.surfaceContainerLowest
        activate: typeof rail.openProfile === "function" ? rail.openProfile : null
        Accessible.role: Accessible.Button
        Accessible.name: profileLabel.content

        Row {
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 12
            spacing: 10
            Rectangle {
                id: avatar
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                radius: 16
                color: Theme.secondaryContainer
                KitIcon {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    name: "person"
                    color: Theme.secondary
                }
            }
            KitText {
                id: profileLabel
                objectName: "tvRailProfile-label"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - avatar.width - dots.width - 20
                content: rail.shellState.profileText(L10n.texts)
                style: Theme.labelStyle
                font: Qt.font({
                    family: Theme.labelStyle.font.family,
                    pixelSize: Theme.labelStyle.font.pixelSize,
                    weight: Font.Medium
                })
                color: Theme.onSurface
                maximumLineCount: 2
            }
            KitIcon {
                id: dots
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                name: "moreHoriz"
                color: Theme.onSurfaceVariant
            }
        }
    }
}
