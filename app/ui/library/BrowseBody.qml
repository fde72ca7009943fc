pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The browse body of one playlist: the header (wide: title, subtitle,
// Search and sort; narrow: title and sort, then the pill that opens the
// category sheet and Search), the category pane beside the content on wide
// bodies, and the content area (skeleton, error, empty block or the poster
// grid). Its BrowseController decides; this file lays out and binds.
FocusScope {
    id: body
    property int playlistId: 0
    property int section: CatalogSection.Movie
    property string initialWire: "all"
    property string prefix: "movies"
    property bool sheetOpen: false

    objectName: body.prefix + "-body"

    readonly property var layout: BrowseRules.layoutFor(UiServices.formFactor, body.width)
    readonly property var texts: BrowseRules.texts(L10n.texts, body.section)
    readonly property string subtitle: ctl.revision >= 0 ? ctl.subtitle(L10n.texts) : ""
    readonly property int content: ctl.content
    readonly property alias controller: ctl
    readonly property alias grid: grid

    BrowseController {
        id: ctl
        playlistId: body.playlistId
        section: body.section
        initialWire: body.initialWire
        formFactor: UiServices.formFactor
    }

    RegionFocusMemory {
        id: paneFocus
        region: pane
    }

    // A back key from inside the grid goes to the pane's entry last used.
    function backKey(key) {
        if (!BrowseRules.isBackKey(key) || !grid.activeFocus)
            return false;
        return paneFocus.restore();
    }
    function pick(wire) {
        ctl.selectEntry(wire);
    }

    Item {
        id: frame
        anchors.fill: parent
        anchors.leftMargin: body.layout.margin
        anchors.rightMargin: body.layout.margin
        anchors.topMargin: body.layout.margin

        // ---- wide header ----
        Item {
            id: wideHeader
            visible: body.layout.wide
            width: frame.width
            height: visible ? Math.max(titleBlock.implicitHeight, wideActions.height) : 0

            Column {
                id: titleBlock
                anchors.left: parent.left
                anchors.right: wideActions.left
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                KitText {
                    objectName: body.layout.wide ? body.prefix + "-title" : ""
                    width: parent.width
                    content: body.texts.title
                    style: Theme.headlineStyle
                }
                KitText {
                    objectName: body.layout.wide ? body.prefix + "-subtitle" : ""
                    width: parent.width
                    content: body.subtitle
                    style: Theme.mutedBodyStyle
                }
            }
            Row {
                id: wideActions
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                HeaderAction {
                    objectName: body.layout.wide ? body.prefix + "HeaderSearch" : ""
                    icon: "search"
                    label: body.texts.search
                    showLabel: true
                    action: () => ctl.openSearch()
                }
                SortButton {
                    objectName: body.layout.wide ? body.prefix + "-sort" : ""
                    current: ctl.sort
                    choices: ctl.sortChoices
                    changed: sort => ctl.setSort(sort)
                }
            }
        }

        // ---- narrow header ----
        Column {
            id: narrowHeader
            visible: !body.layout.wide
            width: frame.width
            height: visible ? implicitHeight : 0
            spacing: 12
            Item {
                width: parent.width
                height: Math.max(narrowTitle.implicitHeight, narrowSort.height)
                KitText {
                    id: narrowTitle
                    objectName: body.layout.wide ? "" : body.prefix + "-title"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width * 0.6)
                    content: body.texts.title
                    style: Theme.headlineStyle
                }
                SortButton {
                    id: narrowSort
                    objectName: body.layout.wide ? "" : body.prefix + "-sort"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width * 0.4 - 8)
                    compact: true
                    current: ctl.sort
                    choices: ctl.sortChoices
                    changed: sort => ctl.setSort(sort)
                }
            }
            Item {
                width: parent.width
                height: Math.max(pill.height, narrowSearch.height)
                PillButton {
                    id: pill
                    objectName: body.layout.wide ? "" : body.prefix + "-pane-pill"
                    anchors.left: parent.left
                    anchors.right: narrowSearch.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    label: body.subtitle
                    icon: "tune"
                    action: () => body.sheetOpen = true
                }
                HeaderAction {
                    id: narrowSearch
                    objectName: body.layout.wide ? "" : body.prefix + "HeaderSearch"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "search"
                    label: body.texts.search
                    action: () => ctl.openSearch()
                }
            }
        }

        Item {
            id: below
            anchors.top: body.layout.wide ? wideHeader.bottom : narrowHeader.bottom
            anchors.topMargin: body.layout.gap
            anchors.bottom: parent.bottom
            width: frame.width

            CategorySidePane {
                id: pane
                objectName: "category-pane"
                visible: body.layout.wide
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: body.layout.paneWidth
                playlistId: body.playlistId
                section: ctl.sectionName
                selected: ctl.selectorWire
                select: wire => body.pick(wire)
                autofocus: body.layout.wide
                listKey: body.layout.wide ? body.prefix + "-pane" : ""
            }

            Item {
                id: contentArea
                objectName: body.prefix + "-content"
                anchors.left: body.layout.wide ? pane.right : parent.left
                anchors.leftMargin: body.layout.wide ? body.layout.margin : 0
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom

                readonly property int columns: BrowseRules.columnsFor(UiServices.formFactor, contentArea.width)
                readonly property real tileExtent: BrowseRules.tileExtentFor(contentArea.columns, contentArea.width,
                                                                             Kit.scaledLineHeight(Theme.titleSmallStyle, 1),
                                                                             Kit.scaledLineHeight(Theme.captionStyle, 1))

                BrowseSkeleton {
                    objectName: body.prefix + "-skeleton"
                    anchors.fill: parent
                    visible: body.content === BrowseController.Skeleton
                }

                ErrorState {
                    objectName: body.prefix + "-error"
                    anchors.fill: parent
                    visible: body.content === BrowseController.Error || body.content === BrowseController.ExcludedError
                    retry: () => body.content === BrowseController.ExcludedError ? ctl.retryExcluded() : ctl.retry()
                    retryAutofocus: visible && UiServices.tv
                }

                EmptyState {
                    objectName: body.prefix + "-empty"
                    anchors.fill: parent
                    visible: body.content === BrowseController.Empty || body.content === BrowseController.NoFavorites
                    icon: body.content === BrowseController.NoFavorites ? "heartOutline"
                                                                        : body.section === CatalogSection.Series ? "series"
                                                                                                                 : "movie"
                    title: body.content === BrowseController.NoFavorites ? body.texts.noFavoritesTitle : body.texts.emptyTitle
                    message: body.content === BrowseController.NoFavorites ? body.texts.noFavoritesMessage : body.texts.emptyMessage
                    actionLabel: body.content === BrowseController.Empty && ctl.emptyHasAction ? body.texts.showEverything : ""
                    actionIcon: "grid"
                    action: body.content === BrowseController.Empty && ctl.emptyHasAction ? () => body.pick("all") : null
                    actionAutofocus: visible && UiServices.tv
                }

                PosterGrid {
                    id: grid
                    objectName: body.prefix + "-grid"
                    // The grid's 12 of inset reach past the sides, so the
                    // tiles span the content's width.
                    x: -12
                    y: 0
                    width: contentArea.width + 24
                    height: contentArea.height
                    padding: 12
                    visible: body.content === BrowseController.Grid
                    // Where the grid stands, for the controller's paging.
                    readonly property real scrolledTo: grid.view ? grid.view.contentY : 0
                    onScrolledToChanged: ctl.gridScrolled(grid.view.contentY, grid.view.contentHeight
                                                          + grid.view.bottomMargin - grid.view.height)
                    model: ctl.tiles
                    columns: contentArea.columns
                    rowExtent: contentArea.tileExtent
                    positionKey: body.prefix + "-grid"
                    startEdge: () => paneFocus.restore()
                    activate: index => ctl.openTile(index)
                    onItemFocused: index => ctl.tileFocused(index)
                    onColumnsChanged: body.laidOut()
                    onRowExtentChanged: body.laidOut()
                    onVisibleChanged: body.laidOut()
                    delegate: FocusCell {
                        id: cell
                        required property string title
                        required property string imageUrl
                        required property string subtitle
                        required property bool lowQuality
                        required property var rating
                        objectName: body.prefix + "-tile-" + cell.index
                        fill: "transparent"
                        shadowToken: cell.cellFocused ? "focusGlowShadow" : ""
                        PosterCard {
                            objectName: body.prefix + "-card-" + cell.index
                            anchors.fill: parent
                            heightBounded: true
                            focused: false
                            title: cell.title
                            imageUrl: cell.imageUrl
                            playlistId: body.playlistId
                            subtitle: cell.subtitle
                            badgeText: cell.lowQuality ? body.texts.lowQuality : ""
                            rating: cell.rating
                        }
                    }
                }
            }
        }
    }

    Component.onCompleted: ctl.changed.connect(body.laidOut)
    // Each layout hands the grid's shape to the controller; after a pick on
    // a television the first tile takes the focus once the grid stands.
    function laidOut() {
        Qt.callLater(body.applyLayout);
    }
    function applyLayout() {
        if (!grid.visible)
            return;
        if (ctl.gridLaidOut(grid.columns, grid.rowExtent))
            Qt.callLater(() => {
                if (grid.visible && grid.collection.itemCount > 0)
                    grid.focusListItem(0);
            });
    }

    BottomSheet {
        objectName: body.prefix + "-pane-sheet"
        shown: body.sheetOpen && !body.layout.wide
        dismiss: () => body.sheetOpen = false
        CategorySidePane {
            objectName: "category-pane-sheet"
            width: parent ? parent.width : 0
            height: 460
            implicitHeight: 460
            focus: true
            playlistId: body.playlistId
            section: ctl.sectionName
            selected: ctl.selectorWire
            select: wire => {
                body.sheetOpen = false;
                body.pick(wire);
            }
        }
    }
}
