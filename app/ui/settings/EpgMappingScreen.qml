pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/settings/epg/mapping": the active playlist's live channels and their
// guide links, the unmatched ones first, filtered by name; a row opens the
// guide-channel picker. EpgMappingPage decides the body, the rows and the
// texts; the list scrolls on its own under the filter and the summary.
FocusScope {
    id: screen
    property string screenName
    property string pageLocation
    property var pageId
    readonly property epgMappingLabels labels: mapping.labels

    EpgMappingPage {
        id: mapping
        texts: L10n.texts
        onFocusRowRequested: row => list.focusListItem(row)
    }

    PageScaffold {
        objectName: "epg-mapping"
        anchors.fill: parent
        focus: true
        scrolls: false
        title: screen.labels.title
        subtitle: screen.labels.subtitle

        Item {
            id: body
            width: parent.width
            height: parent.height
            focus: true

            SkeletonBox {
                objectName: "epg-mapping-loading"
                visible: mapping.body === EpgMappingPage.Loading
                anchors.horizontalCenter: parent.horizontalCenter
                y: 48
                width: 240
                height: 16
                radius: 8
            }
            EmptyState {
                objectName: "epg-mapping-no-playlist"
                visible: mapping.body === EpgMappingPage.NoPlaylist
                anchors.fill: parent
                icon: "playlistAdd"
                title: screen.labels.noPlaylistTitle
                message: screen.labels.noPlaylistMessage
            }
            ErrorState {
                objectName: "epg-mapping-error"
                visible: mapping.body === EpgMappingPage.Error
                anchors.fill: parent
                retry: () => mapping.retry()
                retryAutofocus: mapping.tv
                focus: visible
            }
            EmptyState {
                objectName: "epg-mapping-no-guide"
                visible: mapping.body === EpgMappingPage.NoGuide
                anchors.fill: parent
                icon: "eventBusy"
                title: screen.labels.noGuideTitle
                message: screen.labels.noGuideMessage
            }
            EmptyState {
                objectName: "epg-mapping-no-channels"
                visible: mapping.body === EpgMappingPage.NoChannels
                anchors.fill: parent
                icon: "tvOff"
                title: screen.labels.noChannelsTitle
            }

            FocusScope {
                id: content
                visible: mapping.body === EpgMappingPage.Content
                anchors.fill: parent
                focus: visible

                CategoryFilterField {
                    id: filter
                    objectName: "epg-mapping-filter"
                    anchors.left: parent.left
                    width: Math.min(parent.width, 480)
                    text: mapping.filter
                    hint: screen.labels.filterPlaceholder
                    clearLabel: screen.labels.clearFilter
                    onEdited: text => mapping.setFilter(text)
                    onCleared: mapping.setFilter("")
                }
                KitText {
                    id: summary
                    objectName: "epg-mapping-summary"
                    anchors.top: filter.bottom
                    anchors.topMargin: 12
                    width: parent.width
                    content: mapping.summary(L10n.texts, mapping.unmatchedCount, mapping.matchedCount)
                    style: Theme.captionStyle
                    horizontalAlignment: Text.AlignLeft
                }
                EmptyState {
                    objectName: "epg-mapping-nothing"
                    visible: mapping.unmatchedCount + mapping.matchedCount === 0
                    anchors.top: summary.bottom
                    anchors.topMargin: 12
                    anchors.bottom: parent.bottom
                    width: parent.width
                    icon: "searchOff"
                    title: screen.labels.nothingMatches
                }
                FocusList {
                    id: list
                    objectName: "epg-mapping-list"
                    visible: mapping.unmatchedCount + mapping.matchedCount > 0
                    anchors.top: summary.bottom
                    anchors.topMargin: 12
                    anchors.bottom: parent.bottom
                    width: parent.width
                    model: mapping.rows
                    itemExtent: 80
                    spacing: 8
                    focus: mapping.tv
                    activate: index => mapping.open(index)
                    delegate: FocusCell {
                        id: row
                        required property string key
                        required property string name
                        required property string linkLabel
                        required property int status
                        readonly property epgMappingRowLook look: mapping.look(row.status, row.linkLabel, L10n.texts)
                        objectName: "epg-mapping-channel-" + row.key
                        radius: 16
                        fill: Theme.surfaceContainerLowest
                        shadowToken: "cardShadow"
                        Accessible.role: Accessible.Link
                        Accessible.name: row.name
                        Accessible.description: row.look.subtitle

                        IconTile {
                            id: tile
                            anchors.left: parent.left
                            anchors.leftMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            icon: "liveTv"
                            color: row.look.accent
                            diameter: 40
                        }
                        Column {
                            anchors.left: tile.right
                            anchors.leftMargin: 14
                            anchors.right: chevron.left
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            // A channel's name, laid out by its first strong letter.
                            Text {
                                objectName: row.objectName + "-title"
                                width: parent.width
                                text: row.name
                                textFormat: Text.PlainText
                                font: Theme.titleStyle.font
                                color: Theme.titleStyle.color
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                horizontalAlignment: Text.AlignLeft
                            }
                            Row {
                                spacing: 8
                                KitText {
                                    objectName: row.objectName + "-subtitle"
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Math.min(implicitWidth, row.width - 200)
                                    content: row.look.subtitle
                                    style: Theme.captionStyle
                                    maximumLineCount: 1
                                }
                                StatusPill {
                                    objectName: row.objectName + "-pill"
                                    anchors.verticalCenter: parent.verticalCenter
                                    label: row.look.pill
                                    icon: row.look.pillIcon
                                    color: row.look.pillColor
                                }
                            }
                        }
                        KitIcon {
                            id: chevron
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24
                            height: 24
                            name: "chevron"
                            color: Theme.onSurfaceVariant
                            mirrored: row.LayoutMirroring.enabled
                        }
                    }
                }
            }
        }
    }
}
