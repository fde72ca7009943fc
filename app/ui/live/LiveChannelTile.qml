import QtQuick
import Torvel

// One channel row. Compact (the player's channels panel): the number badge,
// 8, the logo at 32 (the name's initials when it does not load), 8, the name
// at weight 600, then the lock and heart marks. Full (the live screen's
// list): the number badge, 8, the logo at 40, 12, then a column of the name
// with its marks, the badges (catch-up, DRM, radio), the programme on air
// with its start time, and its progress. The list around it handles focus,
// activation and the long press.
FocusCell {
    id: tile
    required property string key
    required property string name
    required property var number
    required property var logo
    required property bool favorite
    required property bool locked
    // The badge's text ("" without a number) and the channel's playlist.
    required property string numberText
    required property int playlistId
    required property bool isRadio
    required property bool drm
    required property int catchupDays
    required property var nowTitle
    required property var nowStartMs
    required property var nowStopMs
    required property var guideIcon
    // The full form reads the screen's clock and texts.
    property bool compact: true
    property LiveTvScreenState screen: null
    readonly property real logoSize: tile.compact ? 32 : 40
    readonly property bool hasNow: !tile.compact && tile.nowTitle !== undefined && tile.nowTitle !== null
    // Read again each minute (the screen's revision moves on).
    readonly property real progress: !tile.hasNow || !tile.screen || tile.screen.revision < 0 ? 0
                                     : tile.screen.progressOf(tile.nowStartMs, tile.nowStopMs)
    readonly property bool hasBadges: !tile.compact && (tile.catchupDays > 0 || tile.drm || tile.isRadio)

    objectName: (tile.compact ? "live-tile-" : "live-channel-") + tile.key
    radius: 12
    fill: tile.compact ? (tile.cellFocused ? Qt.rgba(1, 1, 1, 0.14) : "transparent")
                       : (tile.cellFocused ? Theme.surfaceContainerLowest : Theme.surfaceContainerLow)
    shadowToken: tile.compact ? "" : (tile.cellFocused ? "raisedShadow" : "cardShadow")
    Accessible.role: Accessible.Button
    Accessible.name: tile.name

    Row {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 8

        Rectangle {
            id: badge
            objectName: tile.objectName + "-number"
            visible: tile.numberText !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(96, numberLabel.implicitWidth + 12)
            height: numberLabel.implicitHeight + 4
            radius: 8
            color: tile.compact ? Qt.rgba(1, 1, 1, 0.12) : Theme.surfaceContainerHigh
            KitText {
                id: numberLabel
                objectName: tile.objectName + "-number-text"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, 84)
                content: tile.numberText
                style: Theme.tagStyle
                color: tile.compact ? Qt.rgba(1, 1, 1, 0.72) : Theme.onSurfaceVariant
                maximumLineCount: 1
            }
        }
        Item {
            id: logoBox
            anchors.verticalCenter: parent.verticalCenter
            width: tile.logoSize
            height: tile.logoSize
            Rectangle {
                anchors.fill: parent
                visible: !tile.compact
                radius: 8
                color: Theme.surfaceContainerLowest
            }
            InitialsPlaceholder {
                anchors.fill: parent
                visible: !logoImage.loaded
                name: tile.name
                kindIcon: "liveTv"
                compact: true
                radius: 8
            }
            ArtworkImage {
                id: logoImage
                anchors.fill: parent
                url: tile.logo ? tile.logo : ""
                fallbackUrl: !tile.compact && tile.guideIcon ? tile.guideIcon : ""
                playlistId: tile.playlistId
                fit: Image.PreserveAspectFit
                reduceMotion: Theme.reduceMotion
            }
        }
        Item {
            // 12 after the logo in the full form.
            visible: !tile.compact
            width: 4
            height: 1
        }
        Column {
            id: body
            anchors.verticalCenter: parent.verticalCenter
            // The row's width less the badge, the logo and the gaps.
            width: Math.max(0, row.width - (badge.visible ? badge.width + 8 : 0) - tile.logoSize - 8
                            - (tile.compact ? 0 : 12))
            spacing: 2

            Row {
                id: nameRow
                width: body.width
                spacing: 4
                KitText {
                    objectName: tile.objectName + "-name"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, Math.max(0, nameRow.width - (tile.locked ? 20 : 0)
                                                            - (tile.favorite ? 28 : 0)))
                    content: tile.name
                    style: tile.compact ? Theme.labelStyle : Theme.titleSmallStyle
                    color: tile.compact ? "white" : Theme.onSurface
                    maximumLineCount: 1
                }
                KitIcon {
                    objectName: tile.objectName + "-lock"
                    visible: tile.locked
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    name: "lock"
                    color: tile.compact ? Qt.rgba(1, 1, 1, 0.72) : Theme.onSurfaceVariant
                    Accessible.name: (tile.screen ? tile.screen.text("locked", L10n.texts) : "")
                }
                Item {
                    visible: tile.favorite
                    width: 4
                    height: 1
                }
                KitIcon {
                    objectName: tile.objectName + "-favorite"
                    visible: tile.favorite
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    name: "heart"
                    color: tile.compact ? "#8CFFC1" : Theme.primary
                    Accessible.name: (tile.screen ? tile.screen.text("favorite", L10n.texts) : "")
                }
            }
            Row {
                id: badges
                objectName: tile.objectName + "-badges"
                visible: tile.hasBadges
                width: body.width
                spacing: 4
                LiveTileBadge {
                    objectName: tile.objectName + "-badge-catchup"
                    visible: tile.catchupDays > 0
                    icon: "clock"
                    label: (tile.screen ? tile.screen.catchupText(tile.catchupDays, L10n.texts) : "")
                    tint: "#19C79A"
                    maxWidth: badges.width
                }
                LiveTileBadge {
                    objectName: tile.objectName + "-badge-drm"
                    visible: tile.drm
                    icon: "lock"
                    label: (tile.screen ? tile.screen.text("drm", L10n.texts) : "")
                    tint: "#FFB547"
                    maxWidth: badges.width
                }
                LiveTileBadge {
                    objectName: tile.objectName + "-badge-radio"
                    visible: tile.isRadio
                    icon: "radio"
                    label: (tile.screen ? tile.screen.text("radio", L10n.texts) : "")
                    tint: Theme.primary
                    maxWidth: badges.width
                }
            }
            Row {
                objectName: tile.objectName + "-now"
                visible: tile.hasNow
                width: body.width
                spacing: 6
                KitText {
                    id: nowStart
                    content: tile.screen && tile.hasNow ? tile.screen.startText(tile.nowStartMs, L10n.texts) : ""
                    style: Theme.captionStyle
                    font.weight: Font.DemiBold
                    maximumLineCount: 1
                }
                KitText {
                    objectName: tile.objectName + "-now-title"
                    width: Math.max(0, body.width - nowStart.width - 6)
                    content: tile.hasNow ? tile.nowTitle : ""
                    style: Theme.captionStyle
                    maximumLineCount: 1
                }
            }
            Item {
                visible: tile.progress > 0
                width: 1
                height: 2
            }
            ProgressStrip {
                objectName: tile.objectName + "-progress"
                visible: tile.progress > 0
                width: body.width
                fraction: tile.progress
            }
        }
    }
}
