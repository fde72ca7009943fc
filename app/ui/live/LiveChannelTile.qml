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
    // A full row stands far enough from the list's sides that, grown by its
    // focus, it and its ring stay inside the list.
    readonly property real sideInset: tile.compact || !tile.hostView ? 0
                                      : Theme.focusedRowInset(tile.hostView.width, tile.hostView.leftMargin)

    objectName: (tile.compact ? "live-tile-" : "live-channel-") + tile.key
    x: tile.sideInset
    width: tile.hostView ? tile.hostView.tileWidth - 2 * tile.sideInset : 0
    radius: 12
    fill: tile.compact ? (tile.cellFocused ? Theme.liveCompactFocusFill : "transparent")
                       : (tile.cellFocused ? Theme.surfaceContainerLowest : Theme.surfaceContainerLow)
    shadowToken: tile.compact ? "" : (tile.cellFocused ? "raisedShadow" : "cardShadow")
    Accessible.role: Accessible.Button
    Accessible.name: tile.name

    // Number badge, 8, logo, then the column taking the rest (12 after the
    // logo in the full form, 8 in the compact one); anchors follow the
    // writing direction.
    Item {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 4
        anchors.bottomMargin: 4

        Rectangle {
            id: badge
            objectName: tile.objectName + "-number"
            visible: tile.numberText !== ""
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(96, numberLabel.implicitWidth + 12)
            height: numberLabel.implicitHeight + 4
            radius: 8
            color: tile.compact ? Theme.liveCompactNumberFill : Theme.surfaceContainerHigh
            KitText {
                id: numberLabel
                objectName: tile.objectName + "-number-text"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, 84)
                content: tile.numberText
                style: Theme.tagStyle
                color: tile.compact ? Theme.liveOverlayMutedInk : Theme.onSurfaceVariant
                maximumLineCount: 1
            }
        }
        Item {
            id: logoBox
            objectName: tile.objectName + "-logo"
            anchors.left: badge.visible ? badge.right : parent.left
            anchors.leftMargin: badge.visible ? 8 : 0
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
        Column {
            id: body
            objectName: tile.objectName + "-body"
            anchors.left: logoBox.right
            anchors.leftMargin: tile.compact ? 8 : 12
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            // The name, 4 and the lock, 8 and the heart.
            Row {
                id: nameRow
                width: body.width
                KitText {
                    objectName: tile.objectName + "-name"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, Math.max(0, nameRow.width - (tile.locked ? 20 : 0)
                                                            - (tile.favorite ? 28 : 0)))
                    content: tile.name
                    style: tile.compact ? Theme.labelStyle : Theme.titleSmallStyle
                    color: tile.compact ? Theme.liveOverlayInk : Theme.onSurface
                    maximumLineCount: 1
                }
                Item {
                    visible: tile.locked
                    width: 4
                    height: 1
                }
                KitIcon {
                    objectName: tile.objectName + "-lock"
                    visible: tile.locked
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    name: "lock"
                    color: tile.compact ? Theme.liveOverlayMutedInk : Theme.onSurfaceVariant
                    Accessible.name: (tile.screen ? tile.screen.labels.locked : "")
                }
                Item {
                    visible: tile.favorite
                    width: 8
                    height: 1
                }
                KitIcon {
                    objectName: tile.objectName + "-favorite"
                    visible: tile.favorite
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    name: "heart"
                    color: tile.compact ? Theme.accent : Theme.primary
                    Accessible.name: (tile.screen ? tile.screen.labels.favorite : "")
                }
            }
            // Catch-up, DRM and radio, 4 apart, shrunk together to the
            // column's width (the last ones left out when even their icons
            // do not fit).
            Row {
                id: badges
                objectName: tile.objectName + "-badges"
                readonly property var widths: tile.hasBadges && tile.screen
                                              ? tile.screen.badgeWidths(badges.width, [catchupBadge.naturalWidth,
                                                                                       drmBadge.naturalWidth,
                                                                                       radioBadge.naturalWidth])
                                              : [0, 0, 0]
                visible: tile.hasBadges
                width: body.width
                spacing: 4
                LiveTileBadge {
                    id: catchupBadge
                    anchors.verticalCenter: parent.verticalCenter
                    objectName: tile.objectName + "-badge-catchup"
                    applies: tile.catchupDays > 0
                    width: badges.widths[0]
                    icon: "clock"
                    label: (tile.screen ? tile.screen.catchupText(tile.catchupDays, L10n.texts) : "")
                    tint: Theme.green
                }
                LiveTileBadge {
                    id: drmBadge
                    anchors.verticalCenter: parent.verticalCenter
                    objectName: tile.objectName + "-badge-drm"
                    applies: tile.drm
                    width: badges.widths[1]
                    icon: "lock"
                    label: (tile.screen ? tile.screen.labels.drm : "")
                    tint: Theme.amber
                }
                LiveTileBadge {
                    id: radioBadge
                    anchors.verticalCenter: parent.verticalCenter
                    objectName: tile.objectName + "-badge-radio"
                    applies: tile.isRadio
                    width: badges.widths[2]
                    icon: "radio"
                    label: (tile.screen ? tile.screen.labels.radio : "")
                    tint: Theme.primary
                }
            }
            // The start time (at most the shared inline row's leading share),
            // 6, the title.
            Row {
                id: nowLine
                objectName: tile.objectName + "-now"
                visible: tile.hasNow
                width: body.width
                spacing: 6
                KitText {
                    id: nowStart
                    objectName: tile.objectName + "-now-start"
                    width: Math.min(implicitWidth, Kit.inlineLeadingMaxWidth(nowLine.width, false))
                    // Read again with each change of the screen (the clock's form among them).
                    content: tile.screen && tile.hasNow && tile.screen.revision >= 0
                             ? tile.screen.startText(tile.nowStartMs, L10n.texts) : ""
                    // The caption's size and colour at weight 600.
                    style: Theme.onSurfaceStyle(Qt.font({
                                                            "family": Theme.captionStyle.font.family,
                                                            "pixelSize": Theme.captionStyle.font.pixelSize,
                                                            "weight": Font.DemiBold
                                                        }))
                    color: Theme.captionStyle.color
                    maximumLineCount: 1
                }
                KitText {
                    objectName: tile.objectName + "-now-title"
                    width: Math.max(0, nowLine.width - nowStart.width - nowLine.spacing)
                    // From the start edge, whatever the title's own direction.
                    horizontalAlignment: Text.AlignLeft
                    content: tile.hasNow ? tile.nowTitle : ""
                    style: Theme.captionStyle
                    maximumLineCount: 1
                }
            }
            // 4 above the progress strip.
            Item {
                visible: tile.progress > 0
                width: body.width
                height: 2 + progressStrip.height
                ProgressStrip {
                    id: progressStrip
                    objectName: tile.objectName + "-progress"
                    y: 2
                    width: parent.width
                    fraction: tile.progress
                }
            }
        }
    }
}
