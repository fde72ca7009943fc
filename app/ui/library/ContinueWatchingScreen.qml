pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/home/continue": the placeholder until the active playlist is known, the
// no-playlist and switched-off states, else the page: the header (the back
// button off the television, the title) and the body over the controller's
// list (placeholder, error, empty, or the grid: a focus grid on the
// television, a plain grid of tiles with remove buttons elsewhere).
FocusScope {
    id: screen
    property string screenName
    property string pageLocation
    property var pageId

    readonly property var labels: ctl.labels
    readonly property alias controller: ctl

    objectName: "continue-page"

    ContinueWatchingPage {
        id: ctl
        texts: L10n.texts
    }

    ContinueWatchingPlaceholder {
        objectName: "continue-loading"
        anchors.fill: parent
        visible: ctl.view === ContinueWatchingPage.Loading
    }

    EmptyState {
        objectName: "continue-no-playlist"
        anchors.fill: parent
        visible: ctl.view === ContinueWatchingPage.NoPlaylist
        icon: "playlistAdd"
        title: screen.labels.noPlaylistTitle
        message: screen.labels.noPlaylistMessage
        actionLabel: screen.labels.addPlaylist
        actionIcon: "add"
        action: () => ctl.addPlaylist()
        actionAutofocus: visible && ctl.tv
    }

    EmptyState {
        objectName: "continue-off"
        anchors.fill: parent
        visible: ctl.view === ContinueWatchingPage.Off
        icon: "historyOff"
        title: screen.labels.offTitle
        message: screen.labels.offMessage
        actionLabel: screen.labels.openSettings
        actionIcon: "settings"
        action: () => ctl.openSettings()
        actionAutofocus: visible && ctl.tv
    }

    Item {
        id: page
        anchors.fill: parent
        visible: ctl.view === ContinueWatchingPage.Page

        Item {
            id: header
            x: 24
            y: 24
            width: page.width - 48
            height: Math.max(back.visible ? back.height : 0, title.implicitHeight)

            BackCircleButton {
                id: back
                objectName: "continue-back"
                visible: !ctl.tv
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
            }
            KitText {
                id: title
                objectName: "continue-title"
                anchors.left: back.visible ? back.right : parent.left
                anchors.leftMargin: back.visible ? 16 : 0
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                content: screen.labels.title
                style: Theme.headlineStyle
                maximumLineCount: 2
            }
        }

        Item {
            id: body
            objectName: "continue-body"
            anchors.top: header.bottom
            anchors.topMargin: 12
            anchors.bottom: parent.bottom
            width: page.width

            readonly property int columns: ctl.tv ? ContinueWatchingRules.tvColumns(body.width)
                                                  : ContinueWatchingRules.gridColumns(body.width)
            readonly property real tileWidth: ContinueWatchingRules.tileWidth(body.width, body.columns)
            readonly property real tileHeight: Kit.continueRowHeight(Theme.captionStyle, Theme.titleSmallStyle,
                                                                     body.tileWidth)

            ContinueWatchingPlaceholder {
                objectName: "continue-skeleton"
                anchors.fill: parent
                visible: ctl.content === ContinueWatchingPage.Placeholder
            }

            ErrorState {
                objectName: "continue-error"
                anchors.fill: parent
                visible: ctl.content === ContinueWatchingPage.Error
                retry: () => ctl.retry()
                retryAutofocus: visible && ctl.tv
            }

            EmptyState {
                objectName: "continue-empty"
                anchors.fill: parent
                visible: ctl.content === ContinueWatchingPage.Empty
                icon: "history"
                title: screen.labels.emptyTitle
                message: screen.labels.emptyMessage
                actionLabel: screen.labels.browseMovies
                actionIcon: "movie"
                action: () => ctl.browseMovies()
                actionAutofocus: visible && ctl.tv
            }

            // The television: a focus grid, focused when it is first shown.
            FocusGrid {
                id: tvGrid
                objectName: "home-cw-grid"
                x: 24 - tvGrid.padding
                width: body.width - 48 + 2 * tvGrid.padding
                height: body.height
                visible: ctl.tv && ctl.content === ContinueWatchingPage.Grid
                // The page's focus, taken the first time the grid shows while
                // the page has the focus (at the remembered tile); the grid
                // takes the page's inner focus back whenever it shows, so a
                // state shown before it (whose button held that focus) does
                // not leave the page without one.
                focus: tvGrid.visible
                property bool focusTaken: false
                onVisibleChanged: tvGrid.takeFirstFocus()
                onColumnsChanged: tvGrid.takeFirstFocus()
                function takeFirstFocus() {
                    if (tvGrid.focusTaken || !tvGrid.visible)
                        return;
                    tvGrid.focusTaken = true;
                    Qt.callLater(() => {
                        if (screen.activeFocus)
                            tvGrid.forceActiveFocus();
                    });
                }
                model: ctl.tv ? ctl.tiles : null
                columns: body.columns
                rowExtent: body.tileHeight
                mainAxisSpacing: 20
                crossAxisSpacing: 16
                positionKey: "home-cw-grid"
                activate: index => ctl.open(index)
                longPress: index => ctl.menu(index)
                delegate: FocusCell {
                    id: cell
                    required property continueTile tile
                    objectName: "home-cw-grid-cell-" + cell.index
                    fill: "transparent"
                    drawsFocus: false
                    ContinueWatchingTile {
                        objectName: "continue-tile-" + cell.index
                        anchors.fill: parent
                        item: cell.tile
                        playlistId: ctl.playlistId
                        removeLabel: ctl.labels.removeLabel
                        focusedFlag: cell.cellFocused
                        showRemoveButton: false
                    }
                }
            }

            // Elsewhere: a plain grid of tiles that take the focus themselves.
            GridView {
                id: pointerGrid
                objectName: "continue-grid"
                x: 16
                width: body.width - 32
                height: body.height
                visible: !ctl.tv && ctl.content === ContinueWatchingPage.Grid
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                // Arrows belong to the key layer: it moves the focus from
                // tile to tile and reveals the one it reaches.
                keyNavigationEnabled: false
                currentIndex: -1
                model: ctl.tv ? null : ctl.tiles
                cellWidth: body.tileWidth + 16
                cellHeight: body.tileHeight + 20
                topMargin: 8
                bottomMargin: 24
                delegate: Item {
                    id: slot
                    required property int index
                    required property continueTile tile
                    width: pointerGrid.cellWidth
                    height: pointerGrid.cellHeight
                    ContinueWatchingTile {
                        objectName: "continue-tile-" + slot.index
                        x: 8
                        width: body.tileWidth
                        height: body.tileHeight
                        item: slot.tile
                        playlistId: ctl.playlistId
                        removeLabel: ctl.labels.removeLabel
                        showRemoveButton: true
                        open: () => ctl.open(slot.index)
                        removeAction: () => ctl.remove(slot.index)
                        menu: () => ctl.menu(slot.index)
                    }
                }
            }
        }
    }
}
