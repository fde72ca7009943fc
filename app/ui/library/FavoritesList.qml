pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The favorites of one tab. On a television a FocusGrid (cells
// "favorites-<key>-<index>") whose select opens and whose hold gives the
// options; elsewhere a plain grid of tiles "favorite-<id>" with their own
// open, options and remove actions. A 24 px fade to the page's background
// covers the foot.
Item {
    id: list
    // The tab's section and the name its keys and calls use.
    property catalogSectionRow tab
    property var model: null
    property bool tv: false
    property int playlistId: 0
    property FavoritesPage controller: null
    property var texts: null

    readonly property bool channels: list.tab.section === CatalogSection.Live
    readonly property int columns: FavoritesRules.columnsFor(UiServices.formFactor, list.tab.key, list.width)
    readonly property real tileWidth: Kit.tileWidthForColumns(list.width, list.columns)
    readonly property real tileHeight: list.channels ? Kit.searchStripBaseHeight(Theme.captionStyle,
                                                                                  Theme.titleSmallStyle)
                                                     : Kit.searchPosterStripHeight(Theme.captionStyle,
                                                                                   Theme.titleSmallStyle,
                                                                                   list.tileWidth)
    readonly property alias focusGrid: tvGrid

    function focusFirst() {
        if (list.tv)
            tvGrid.focusListItem(0);
        else if (plainGrid.count > 0) {
            plainGrid.positionViewAtBeginning();
            const first = plainGrid.itemAtIndex(0);
            if (first)
                first.focusTile();
        }
    }
    function subtitleOf(orphan, days) {
        return list.channels ? list.controller.channelSubtitle(L10n.texts, orphan, days)
                             : list.controller.addedLabel(L10n.texts, days);
    }

    FocusGrid {
        id: tvGrid
        objectName: list.tv ? list.objectName + "-focus" : ""
        visible: list.tv
        anchors.fill: parent
        model: list.tv ? list.model : null
        columns: list.columns
        rowExtent: list.tileHeight
        mainAxisSpacing: 16
        crossAxisSpacing: 16
        padding: 24
        positionKey: "favorites-" + list.tab.key
        activate: index => list.controller.openFavorite(list.tab.key, index)
        longPress: index => list.controller.showFavoriteOptions(list.tab.key, index)
        Component.onCompleted: {
            tvGrid.view.topMargin = 8;
            tvGrid.view.bottomMargin = 32;
        }
        delegate: FocusCell {
            id: cell
            required property string title
            required property string imageUrl
            required property var number
            required property var rating
            required property bool orphan
            required property int days
            objectName: "favorites-" + list.tab.key + "-" + cell.index
            fill: "transparent"
            drawsFocus: false
            FavoriteTile {
                anchors.fill: parent
                section: list.tab.section
                title: cell.title
                imageUrl: cell.imageUrl
                number: cell.number
                rating: cell.rating
                orphan: cell.orphan
                playlistId: list.playlistId
                subtitle: list.subtitleOf(cell.orphan, cell.days)
                orphanBadge: list.texts ? list.texts.orphanBadge : ""
                removeLabel: list.texts ? list.texts.removeFromFavorites : ""
                shownFocus: cell.cellFocused
            }
        }
    }

    GridView {
        id: plainGrid
        objectName: list.tv ? "" : list.objectName + "-view"
        visible: !list.tv
        anchors.fill: parent
        model: list.tv ? null : list.model
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        currentIndex: -1
        cellWidth: (width - 48 + 16) / Math.max(1, list.columns)
        cellHeight: list.tileHeight + 16
        leftMargin: 24
        rightMargin: 8
        topMargin: 8
        bottomMargin: 32
        delegate: Item {
            id: slot
            required property int index
            required property var favoriteId
            required property string title
            required property string imageUrl
            required property var number
            required property var rating
            required property bool orphan
            required property int days
            width: plainGrid.cellWidth
            height: plainGrid.cellHeight
            function focusTile() {
                tile.forceActiveFocus();
            }
            FavoriteTile {
                id: tile
                objectName: "favorite-" + slot.favoriteId
                width: list.tileWidth
                height: list.tileHeight
                section: list.tab.section
                title: slot.title
                imageUrl: slot.imageUrl
                number: slot.number
                rating: slot.rating
                orphan: slot.orphan
                playlistId: list.playlistId
                subtitle: list.subtitleOf(slot.orphan, slot.days)
                orphanBadge: list.texts ? list.texts.orphanBadge : ""
                removeLabel: list.texts ? list.texts.removeFromFavorites : ""
                openAction: () => list.controller.openFavorite(list.tab.key, slot.index)
                optionsAction: () => list.controller.showFavoriteOptions(list.tab.key, slot.index)
                removeAction: () => list.controller.confirmRemoveFavorite(list.tab.key, slot.index)
            }
        }
    }

    Rectangle {
        objectName: list.objectName + "-fade"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 24
        gradient: Gradient {
            GradientStop {
                position: 0
                color: Qt.rgba(Theme.windowBackground.r, Theme.windowBackground.g, Theme.windowBackground.b, 0)
            }
            GradientStop {
                position: 1
                color: Theme.windowBackground
            }
        }
    }
}
