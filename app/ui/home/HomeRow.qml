pragma ComponentBehavior: Bound

import QtQuick
import Torvel

// One row of the home page: the header (accent bar and title, at most two
// lines) over the row's tiles. On a television (remote layout) the tiles
// and a last See-all tile are a horizontal FocusList under the row key as
// its position key; elsewhere (pointer layout) the header adds "See all"
// and, from 720 wide, the page buttons, over a lazy horizontal list that a
// plain wheel scrolls, its edges faded. HomeRowState decides; the page
// gives the title, count, sizes, the tile component (HomeTileSlot) and the
// actions (functions; `menu` only for a row that has one).
//
//   HomeRow { rowKey: "home-movies"; title: …; count: 12; tileWidth: 176; rowHeight: 316
//             tile: Component { PosterCard { … } }; open: i => …; seeAll: () => … }
FocusScope {
    id: row
    property string title: ""
    property int count: 0
    property real tileWidth: 176
    property real rowHeight: 300
    property Component tile: null
    // Handed to every tile's slot as its `source`.
    property QtObject tileSource: null
    property var open: null
    property var menu: null
    property var seeAll: null
    property bool autofocus: false
    property string rowKey: "home-row"
    property bool tv: UiServices.tv
    readonly property alias rowState: rowState
    readonly property homeRowTexts texts: rowState.labels
    // The television's list, or the pointer layout's.
    readonly property Item list: row.tv ? remoteList : pointerList

    objectName: row.rowKey
    implicitWidth: 720
    implicitHeight: header.height + 12 + row.rowHeight
    // With autofocus the television's list takes the focus once its items
    // are there, on its remembered item (or the first).
    property bool focusTaken: false
    readonly property bool tilesShown: row.tv && remoteList.collection.itemCount > 0
    function takeFirstFocus() {
        if (!row.autofocus || row.focusTaken || !row.tilesShown)
            return;
        row.focusTaken = true;
        remoteList.forceActiveFocus();
        remoteList.focusListItem(remoteList.collection.initialListIndex());
    }
    onTilesShownChanged: row.takeFirstFocus()
    Component.onCompleted: row.takeFirstFocus()

    function runAction(action, index) {
        if (typeof action === "function")
            action(index);
    }

    onActiveFocusChanged: {
        if (row.activeFocus && row.tv)
            rowState.reveal(row);
    }

    HomeRowState {
        id: rowState
        texts: L10n.texts
        tv: row.tv
        itemCount: row.count
        rowWidth: row.width
        tileWidth: row.tileWidth
        hasMenu: typeof row.menu === "function"
        reduceMotion: UiServices.reduceMotion
        view: row.tv ? null : pointerList
        onOpenRequested: index => row.runAction(row.open, index)
        onMenuRequested: index => row.runAction(row.menu, index)
        onSeeAllRequested: () => row.runAction(row.seeAll, -1)
    }

    Item {
        id: header
        objectName: row.rowKey + "-header"
        x: 24
        width: row.width - 48
        height: Math.max(48, titleText.height)

        RowAccentBar {
            id: accent
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
        }
        KitText {
            id: titleText
            objectName: row.rowKey + "-title"
            anchors.left: accent.right
            anchors.leftMargin: 12
            anchors.right: actions.left
            anchors.rightMargin: actions.width > 0 ? 12 : 0
            anchors.verticalCenter: parent.verticalCenter
            // Against the bar whatever the title's own direction.
            horizontalAlignment: Text.AlignLeft
            content: row.title
            style: Theme.titleStyle
            maximumLineCount: 2
        }
        Row {
            id: actions
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            visible: !row.tv
            width: row.tv ? 0 : implicitWidth

            FocusSurface {
                id: seeAllButton
                objectName: row.rowKey + "-see-all"
                enabled: typeof row.seeAll === "function"
                activate: seeAllButton.enabled ? row.seeAll : null
                radius: 999
                fill: "transparent"
                // The label, the gap and the arrow, and 16 at each side.
                readonly property real naturalWidth: seeAllLabel.implicitWidth + 8 + 20 + 32
                implicitHeight: 48
                width: Math.min(seeAllButton.naturalWidth, rowState.seeAllMaxWidth)
                height: 48
                Accessible.role: Accessible.Button
                Accessible.name: row.texts.seeAll

                Row {
                    id: seeAllRow
                    anchors.centerIn: parent
                    spacing: 8
                    KitText {
                        id: seeAllLabel
                        objectName: row.rowKey + "-see-all-label"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, Math.max(0, seeAllButton.width - 32 - 8 - 20))
                        content: row.texts.seeAll
                        style: Theme.labelBoldStyle
                        color: Theme.primary
                    }
                    KitIcon {
                        objectName: row.rowKey + "-see-all-icon"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        name: "forward"
                        color: Theme.primary
                        mirrored: seeAllButton.LayoutMirroring.enabled
                    }
                }
            }
            HeaderAction {
                objectName: row.rowKey + "-previous"
                visible: rowState.pageButtonsShown
                icon: "chevronBack"
                label: row.texts.previousPage
                action: rowState.canPagePrevious ? () => rowState.page(-1) : null
            }
            HeaderAction {
                objectName: row.rowKey + "-next"
                visible: rowState.pageButtonsShown
                icon: "chevron"
                label: row.texts.nextPage
                action: rowState.canPageNext ? () => rowState.page(1) : null
            }
        }
    }

    // Remote layout: the tiles, then See all, each followed by 16 of space.
    FocusList {
        id: remoteList
        objectName: row.rowKey + "-list"
        visible: row.tv
        enabled: row.tv
        y: header.height + 12 - remoteList.padding
        x: 24 - remoteList.padding
        width: row.width - 48 + 2 * remoteList.padding
        height: row.tv ? row.rowHeight + 2 * remoteList.padding : 0
        // Room for the focused tile, grown by 4 % with its ring and glow.
        padding: Kit.tileRowRingRoom(row.rowHeight)
        orientation: ListView.Horizontal
        itemExtent: row.tileWidth
        spacing: 16
        positionKey: row.rowKey
        focus: row.tv
        model: row.tv ? rowState.listCount : 0
        activate: index => rowState.activate(index)
        longPress: index => rowState.longPress(index)
        delegate: FocusCell {
            id: cell
            readonly property bool seeAllItem: cell.index === rowState.itemCount
            objectName: cell.seeAllItem ? row.rowKey + "-see-all-cell" : row.rowKey + "-cell-" + cell.index
            drawsFocus: false
            fill: "transparent"

            HomeTileSlot {
                anchors.fill: parent
                active: !cell.seeAllItem
                tileIndex: cell.index
                tileFocused: cell.cellFocused
                tileKey: row.rowKey + "-tile-" + cell.index
                tileSource: row.tileSource
                sourceComponent: row.tile
            }
            HomeSeeAllTile {
                anchors.fill: parent
                visible: cell.seeAllItem
                objectName: cell.seeAllItem ? row.rowKey + "-see-all-tile" : ""
                label: row.texts.seeAll
                focused: cell.seeAllItem && cell.cellFocused
            }
        }
    }

    // Pointer layout: 24 at each end, one tile and a gap of 16 per item;
    // room above and below for the ring of a tile the keys focus.
    WheelScrollScope {
        id: pointerRow
        readonly property real ringRoom: Kit.tileRowRingRoom(row.rowHeight)
        visible: !row.tv
        y: header.height + 12 - pointerRow.ringRoom
        width: row.width
        height: row.tv ? 0 : row.rowHeight + 2 * pointerRow.ringRoom

        EdgeFade {
            objectName: row.rowKey + "-fade"
            anchors.fill: parent
            view: pointerList

            ListView {
                id: pointerList
                objectName: row.rowKey + "-view"
                anchors.fill: parent
                orientation: ListView.Horizontal
                leftMargin: 24
                rightMargin: 24
                spacing: 16
                clip: true
                reuseItems: true
                // Arrows belong to the key layer: it moves the focus from
                // tile to tile and reveals the one it reaches.
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                model: row.tv ? 0 : row.count
                delegate: Item {
                    id: pointerCell
                    required property int index
                    width: row.tileWidth
                    height: pointerList.height
                    HomeTileSlot {
                        y: pointerRow.ringRoom
                        width: pointerCell.width
                        height: row.rowHeight
                        tileIndex: pointerCell.index
                        tileFocused: false
                        tileKey: row.rowKey + "-tile-" + pointerCell.index
                        tileSource: row.tileSource
                        sourceComponent: row.tile
                    }
                }
            }
            WheelScrollAdapter {
                target: pointerList
            }
        }
    }
}
