import QtQuick
import Torvel

// The header of a channel's programmes: Back, the logo, the name with the
// catch-up badge, Full guide. Compact: the badge under the name and Full
// guide as a round icon button; wide: the badge beside the name and Full
// guide as a pill.
Item {
    id: header
    required property ChannelGuideHeaderModel model
    property bool compact: false
    property var backAction: null
    property var fullGuideAction: null
    readonly property var labels: header.model.labels(L10n.texts)

    implicitHeight: Math.max(48, nameBlock.height)
    Accessible.role: Accessible.Heading
    Accessible.name: header.model.name !== undefined ? header.model.semanticLabel(L10n.texts) : ""

    Row {
        id: row
        anchors.fill: parent
        spacing: 12
        HeaderAction {
            id: back
            objectName: header.objectName !== "" ? header.objectName + "-back" : ""
            anchors.verticalCenter: parent.verticalCenter
            icon: "back"
            label: header.labels.back
            action: header.backAction
        }
        ChannelLogo {
            objectName: header.objectName !== "" ? header.objectName + "-logo" : ""
            anchors.verticalCenter: parent.verticalCenter
            visible: header.model.hasChannel
            size: 40
            name: header.model.name
            url: header.model.logo
            playlistId: header.model.playlistId
        }
        Grid {
            id: nameBlock
            readonly property real available: row.width - back.width - fullGuide.width - 24
                                              - (header.model.hasChannel ? 52 : 0)
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, available)
            columns: header.compact ? 1 : 2
            rowSpacing: 2
            columnSpacing: 12
            verticalItemAlignment: Grid.AlignVCenter
            KitText {
                id: name
                objectName: header.objectName !== "" ? header.objectName + "-name" : ""
                width: Math.min(implicitWidth, header.compact || !badge.visible
                                ? nameBlock.width
                                : Math.max(0, nameBlock.width - Math.min(badge.implicitWidth, nameBlock.width) - 12))
                content: header.model.name
                style: header.compact ? Theme.titleLargeStyle : Theme.headlineStyle
                maximumLineCount: 1
            }
            TintedBadge {
                id: badge
                objectName: header.objectName !== "" ? header.objectName + "-badge" : ""
                visible: header.model.badgeShown
                width: Math.min(implicitWidth, nameBlock.width)
                text: header.model.badgeShown ? header.model.badgeText(L10n.texts) : ""
                tone: header.model.badgeColor
                icon: "history"
            }
        }
        Item {
            id: fullGuide
            anchors.verticalCenter: parent.verticalCenter
            width: header.compact ? round.width : pill.width
            height: 48
            HeaderAction {
                id: round
                objectName: header.objectName !== "" ? header.objectName + "-full-guide" : ""
                visible: header.compact
                icon: "grid"
                label: header.labels.fullGuide
                action: header.fullGuideAction
            }
            SecondaryPillButton {
                id: pill
                objectName: header.objectName !== "" ? header.objectName + "-full-guide-pill" : ""
                visible: !header.compact
                icon: "grid"
                label: header.labels.fullGuide
                action: header.fullGuideAction
            }
        }
    }
}
