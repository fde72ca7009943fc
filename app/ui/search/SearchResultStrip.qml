pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// One section's strip: the header (the section's icon in a circle, its title,
// the count and, off the television when more hits exist than shown, "See
// all" with its chevron to the reading end) over a row of result tiles. On a
// television the row is a focus list whose last tile is "See all" when more
// hits exist; elsewhere a plain horizontal list that a wheel scrolls.
FocusScope {
    id: strip
    property searchStrip results
    property bool tv: false
    property real tileWidth: 176
    property real tileHeight: 300
    property int playlistId: 0
    property string seeAllLabel: ""
    property var open: null
    property var seeAll: null
    readonly property string section: strip.results.section
    readonly property int tileCount: strip.results.tiles.length
    readonly property bool seeAllTileShown: strip.tv && strip.results.hasMore
    readonly property alias remoteList: remoteList

    objectName: "search-strip-" + strip.section
    implicitHeight: header.height + 12 + strip.tileHeight + (strip.tv ? remoteList.padding : 0)

    Item {
        id: header
        objectName: strip.objectName + "-header"
        x: 24
        width: strip.width - 48
        height: Math.max(48, titleText.implicitHeight)

        Rectangle {
            id: iconCircle
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: 18
            color: Theme.toneFill(Theme.Accent)
            KitIcon {
                objectName: strip.objectName + "-icon"
                anchors.centerIn: parent
                width: 20
                height: 20
                name: strip.results.icon
                color: Theme.toneInk(Theme.Accent)
            }
        }
        KitText {
            id: titleText
            objectName: strip.objectName + "-title"
            anchors.left: iconCircle.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, header.width - iconCircle.width - 12 - badge.width - 12
                            - (seeAllButton.visible ? seeAllButton.width + 12 : 0))
            content: strip.results.title
            style: Theme.titleStyle
            maximumLineCount: 2
        }
        Rectangle {
            id: badge
            objectName: strip.objectName + "-count"
            anchors.left: titleText.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: countLabel.implicitWidth + 16
            height: countLabel.implicitHeight + 6
            radius: height / 2
            color: Theme.surfaceContainerHigh
            KitText {
                id: countLabel
                objectName: strip.objectName + "-count-text"
                anchors.centerIn: parent
                content: strip.results.countText
                style: Theme.tagStyle
            }
        }
        FocusSurface {
            id: seeAllButton
            objectName: strip.objectName + "-see-all"
            visible: !strip.tv && strip.results.hasMore
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: seeAllRow.implicitWidth + 32
            height: 48
            radius: 24
            fill: "transparent"
            activate: typeof strip.seeAll === "function" ? strip.seeAll : null
            Accessible.role: Accessible.Button
            Accessible.name: strip.seeAllLabel
            Row {
                id: seeAllRow
                anchors.centerIn: parent
                spacing: 8
                KitText {
                    objectName: strip.objectName + "-see-all-label"
                    anchors.verticalCenter: parent.verticalCenter
                    content: strip.seeAllLabel
                    style: Theme.labelBoldStyle
                    color: Theme.primary
                }
                KitIcon {
                    objectName: strip.objectName + "-see-all-icon"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    name: "chevron"
                    color: Theme.primary
                    mirrored: seeAllButton.LayoutMirroring.enabled
                }
            }
        }
    }

    // Television: the tiles, then See all when more hits exist.
    FocusList {
        id: remoteList
        objectName: strip.tv ? strip.objectName + "-list" : ""
        visible: strip.tv
        enabled: strip.tv
        y: header.height + 12 - remoteList.padding
        x: 24 - remoteList.padding
        width: strip.width - 48 + 2 * remoteList.padding
        height: strip.tv ? strip.tileHeight + 2 * remoteList.padding : 0
        padding: Kit.tileRowRingRoom(strip.tileHeight)
        orientation: ListView.Horizontal
        itemExtent: strip.tileWidth
        spacing: 16
        focus: strip.tv
        positionKey: "search-" + strip.section
        model: strip.tv ? strip.tileCount + (strip.seeAllTileShown ? 1 : 0) : 0
        activate: index => {
            if (index >= strip.tileCount) {
                if (typeof strip.seeAll === "function")
                    strip.seeAll();
            } else if (typeof strip.open === "function") {
                strip.open(index);
            }
        }
        delegate: FocusCell {
            id: cell
            readonly property bool seeAllItem: cell.index >= strip.tileCount
            objectName: cell.seeAllItem ? "search-" + strip.section + "-see-all" : "search-" + strip.section + "-"
                                                                                      + cell.index
            drawsFocus: false
            fill: "transparent"
            SearchResultTile {
                anchors.fill: parent
                visible: !cell.seeAllItem
                tile: cell.seeAllItem ? strip.results.tiles[0] : strip.results.tiles[cell.index]
                tileKey: cell.objectName + "-tile"
                playlistId: strip.playlistId
                tv: true
                cellFocused: cell.cellFocused
            }
            SearchSeeAllTile {
                anchors.fill: parent
                visible: cell.seeAllItem
                objectName: cell.seeAllItem ? cell.objectName + "-tile" : ""
                label: strip.seeAllLabel
                countText: strip.results.countText
                focused: cell.seeAllItem && cell.cellFocused
            }
        }
    }

    // Elsewhere: 24 at each end, one tile and 16 per item; room above and
    // below for the ring of a tile the keys focus.
    WheelScrollScope {
        id: pointerStrip
        readonly property real ringRoom: Kit.tileRowRingRoom(strip.tileHeight)
        visible: !strip.tv
        y: header.height + 12 - pointerStrip.ringRoom
        width: strip.width
        height: strip.tv ? 0 : strip.tileHeight + 2 * pointerStrip.ringRoom

        EdgeFade {
            anchors.fill: parent
            view: pointerList

            ListView {
                id: pointerList
                objectName: strip.tv ? "" : strip.objectName + "-view"
                anchors.fill: parent
                orientation: ListView.Horizontal
                leftMargin: 24
                rightMargin: 24
                spacing: 16
                clip: true
                reuseItems: true
                // The key layer moves the focus between the tiles.
                keyNavigationEnabled: false
                currentIndex: -1
                boundsBehavior: Flickable.StopAtBounds
                model: strip.tv ? 0 : strip.tileCount
                delegate: Item {
                    id: pointerCell
                    required property int index
                    width: strip.tileWidth
                    height: pointerList.height
                    SearchResultTile {
                        y: pointerStrip.ringRoom
                        width: pointerCell.width
                        height: strip.tileHeight
                        tile: strip.results.tiles[pointerCell.index]
                        tileKey: "search-" + strip.section + "-" + pointerCell.index
                        playlistId: strip.playlistId
                        open: () => {
                            if (typeof strip.open === "function")
                                strip.open(pointerCell.index);
                        }
                    }
                }
            }
            WheelScrollAdapter {
                target: pointerList
            }
        }
    }
}
