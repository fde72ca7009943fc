pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/search": the placeholder until the active playlist is known, the
// no-playlist block without one, else the search page: the header (title
// and field side by side on a television, stacked elsewhere), the type
// chips, a 4-high progress line whose room stays, and the content (idle,
// placeholder, strips or grid, no results, error). SearchResultsPage decides
// and gives every text; this file lays out and binds.
FocusScope {
    id: page
    property string screenName
    property string pageLocation
    property var pageId
    readonly property alias screen: screen
    readonly property searchLabels labels: screen.labels
    readonly property bool tv: UiServices.tv
    readonly property int revision: screen.revision

    objectName: "search-page"

    SearchResultsPage {
        id: screen
        pageLocation: page.pageLocation
        pageId: page.pageId
        texts: L10n.texts
        formFactor: UiServices.formFactor
        onFocusFieldRequested: {
            if (field.visible)
                field.takeFocus();
        }
        onKeyboardRequested: field.showKeyboard()
    }

    // Escape and Back inside the body but outside the field: to the field.
    function preHandleKey(key, modifiers, repeat) {
        if (!screen.backMovesToField(key, body.activeFocus, field.input.activeFocus))
            return false;
        field.takeFocus();
        return true;
    }

    readonly property real titleLine: Kit.scaledLineHeight(Theme.titleSmallStyle, 1)
    readonly property real captionLine: Kit.scaledLineHeight(Theme.captionStyle, 1)
    readonly property real posterWidth: screen.stripTileWidth(page.width, "movie")
    readonly property real posterHeight: screen.tileHeight("movie", page.posterWidth, page.titleLine,
                                                                      page.captionLine)

    SearchPlaceholder {
        objectName: "search-page-loading"
        anchors.fill: parent
        anchors.topMargin: 24
        visible: screen.view === SearchResultsPage.Loading
        strips: screen.routeSection === "" ? 2 : 1
        tiles: screen.placeholderTiles(page.width)
        tileWidth: page.posterWidth
        tileHeight: page.posterHeight
    }

    EmptyState {
        objectName: "search-no-playlist"
        anchors.fill: parent
        visible: screen.view === SearchResultsPage.NoPlaylist
        icon: "playlistAdd"
        title: page.labels.noPlaylistTitle
        message: page.labels.noPlaylistMessage
        actionLabel: page.labels.addPlaylist
        actionIcon: "add"
        action: () => screen.addPlaylist()
        actionAutofocus: screen.view === SearchResultsPage.NoPlaylist && page.tv
    }

    FocusScope {
        id: body
        objectName: "search-body"
        anchors.fill: parent
        visible: screen.view === SearchResultsPage.Screen
        enabled: visible
        focus: true

        // ---- header ----
        Item {
            id: header
            x: 24
            y: 24
            width: body.width - 48
            height: page.tv ? Math.max(titleText.implicitHeight, field.height)
                            : titleText.implicitHeight + 12 + field.height

            KitText {
                id: titleText
                objectName: "search-title"
                anchors.left: parent.left
                anchors.verticalCenter: page.tv ? parent.verticalCenter : undefined
                width: page.tv ? Math.min(implicitWidth, header.width * 0.3) : header.width
                content: screen.revision >= 0 ? screen.title(L10n.texts) : ""
                style: Theme.headlineStyle
                maximumLineCount: 2
            }
            SearchField {
                id: field
                objectName: "search-field"
                Nav.label: "search-field"
                anchors.left: page.tv ? titleText.right : parent.left
                anchors.leftMargin: page.tv ? 24 : 0
                anchors.right: parent.right
                anchors.verticalCenter: page.tv ? parent.verticalCenter : undefined
                anchors.top: page.tv ? undefined : titleText.bottom
                anchors.topMargin: page.tv ? 0 : 12
                text: screen.fieldText
                hint: screen.revision >= 0 ? screen.hint(L10n.texts) : ""
                clearLabel: page.labels.clearSearch
                textDirection: screen.revision >= 0 ? screen.fieldDirection() : ""
                autofocus: !UiServices.phone
                onEdited: text => screen.edit(text)
                onSubmitted: text => screen.submit(text)
                onCleared: screen.clearSearch()
            }
        }

        // ---- type chips ----
        // From the start edge in both writing directions; the scroller
        // reaches `ringRoom` beyond the chips, so a focused chip shows its
        // whole ring.
        Flickable {
            id: chipsRow
            objectName: "search-chips"
            readonly property var chips: screen.revision >= 0 ? screen.chips(L10n.texts) : []
            readonly property real ringRoom: 8
            anchors.top: header.bottom
            anchors.topMargin: chipsRow.chips.length > 0 ? 16 - chipsRow.ringRoom : 0
            x: 24 - chipsRow.ringRoom
            width: body.width - 48 + 2 * chipsRow.ringRoom
            height: chipsRow.chips.length > 0 ? chipRow.implicitHeight + 2 * chipsRow.ringRoom : 0
            visible: chipsRow.chips.length > 0
            contentWidth: chipRow.width + 2 * chipsRow.ringRoom
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: chipRow
                x: chipsRow.ringRoom
                y: chipsRow.ringRoom
                // A row as wide as the scroller lays its chips out from the
                // start edge when mirrored.
                width: Math.max(chipRow.implicitWidth, chipsRow.width - 2 * chipsRow.ringRoom)
                spacing: 8
                Repeater {
                    model: chipsRow.chips
                    CountChip {
                        required property searchChip modelData
                        objectName: modelData.key
                        label: modelData.label
                        count: modelData.count
                        icon: modelData.icon
                        selected: modelData.selected
                        compact: !page.tv
                        action: modelData.enabled ? () => screen.activateChip(modelData.kind, modelData.section) : null
                    }
                }
            }
        }

        // ---- progress line: its room stays ----
        Item {
            id: progress
            objectName: "search-progress"
            anchors.top: chipsRow.bottom
            anchors.topMargin: chipsRow.visible ? 12 - chipsRow.ringRoom : 12
            x: 24
            width: body.width - 48
            height: 4
            clip: true
            Rectangle {
                anchors.fill: parent
                visible: screen.progressShown
                radius: 2
                color: Theme.surfaceContainerHigh
                Rectangle {
                    id: runner
                    width: parent.width * 0.3
                    height: parent.height
                    radius: 2
                    color: Theme.primary
                    NumberAnimation on x {
                        running: screen.progressShown && !UiServices.reduceMotion
                        from: -runner.width
                        to: progress.width
                        duration: 1200
                        loops: Animation.Infinite
                    }
                }
            }
        }

        // ---- content ----
        Item {
            id: content
            objectName: "search-content"
            anchors.top: progress.bottom
            anchors.topMargin: 12
            anchors.bottom: parent.bottom
            width: body.width

            readonly property int shown: screen.content

            EmptyState {
                objectName: "search-idle"
                anchors.fill: parent
                visible: content.shown === SearchResultsPage.Idle
                icon: "manageSearch"
                title: page.labels.idleTitle
                message: page.labels.idleMessage
                actionLabel: page.labels.startTyping
                actionIcon: "keyboard"
                action: () => screen.startTyping()
            }
            SearchPlaceholder {
                objectName: "search-placeholder"
                anchors.fill: parent
                visible: content.shown === SearchResultsPage.Placeholder
                strips: screen.routeSection === "" ? 2 : 1
                tiles: screen.placeholderTiles(content.width)
                tileWidth: page.posterWidth
                tileHeight: page.posterHeight
            }
            EmptyState {
                objectName: "search-no-results"
                anchors.fill: parent
                visible: content.shown === SearchResultsPage.NoResults
                icon: "searchOff"
                title: screen.revision >= 0 ? screen.noResultsTitle(L10n.texts) : ""
                message: page.labels.noResultsMessage
                actionLabel: page.labels.clearSearch
                actionIcon: "backspace"
                action: () => screen.clearSearch()
            }
            ErrorState {
                objectName: "search-error"
                anchors.fill: parent
                visible: content.shown === SearchResultsPage.Failed
                retry: () => screen.retry()
                retryAutofocus: visible && page.tv
            }

            // Strips: one per section with items.
            Flickable {
                id: stripsView
                objectName: "search-strips"
                anchors.fill: parent
                visible: content.shown === SearchResultsPage.Results && screen.gridSection === ""
                contentWidth: width
                contentHeight: stripColumn.implicitHeight + 24
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                WheelScrollScope {
                    width: stripsView.width
                    height: stripColumn.implicitHeight
                    Column {
                        id: stripColumn
                        width: stripsView.width
                        spacing: 24
                        Repeater {
                            id: stripRepeater
                            model: screen.stripsModel
                            SearchResultStrip {
                                id: stripDelegate
                                // The model's strip, changed in place by a new answer.
                                required results
                                width: stripColumn.width
                                tv: page.tv
                                tileWidth: screen.stripTileWidth(stripColumn.width, stripDelegate.section)
                                tileHeight: screen.tileHeight(stripDelegate.section, tileWidth, page.titleLine,
                                                                         page.captionLine)
                                playlistId: screen.playlistId
                                seeAllLabel: page.labels.seeAll
                                open: index => screen.openResult(stripDelegate.section, index)
                                seeAll: () => screen.seeAll(stripDelegate.section)
                            }
                        }
                    }
                }
            }
            SectionReveal {
                region: stripsView
                enabled: page.tv
                sections: stripRepeater.count > 0 ? stripColumn.children : []
            }

            // The grid of one section.
            Item {
                id: gridArea
                anchors.fill: parent
                visible: content.shown === SearchResultsPage.Results && screen.gridSection !== ""
                readonly property string section: screen.gridSection
                readonly property real innerWidth: gridArea.width - 48
                readonly property int columns: screen.gridColumns(gridArea.width, gridArea.section === "" ? "movie"
                                                                                                           : gridArea.section)
                readonly property real tileWidth: screen.gridTileWidth(gridArea.width, gridArea.section === ""
                                                                                        ? "movie" : gridArea.section)
                readonly property real tileHeight: screen.tileHeight(gridArea.section, gridArea.tileWidth,
                                                                                page.titleLine, page.captionLine)

                FocusGrid {
                    id: grid
                    objectName: gridArea.section !== "" ? "search-grid-" + gridArea.section : ""
                    x: 24 - grid.padding
                    width: gridArea.innerWidth + 2 * grid.padding
                    height: gridArea.height
                    padding: 12
                    columns: gridArea.columns
                    rowExtent: gridArea.tileHeight
                    positionKey: "search-grid-" + gridArea.section
                    model: content.shown === SearchResultsPage.Results && gridArea.section !== "" ? screen.gridTiles : []
                    activate: index => screen.openResult(gridArea.section, index)
                    delegate: FocusCell {
                        id: gridCell
                        required property searchTile modelData
                        objectName: "search-grid-" + gridArea.section + "-" + gridCell.index
                        drawsFocus: false
                        fill: "transparent"
                        SearchResultTile {
                            anchors.fill: parent
                            tile: gridCell.modelData
                            tileKey: gridCell.objectName + "-tile"
                            playlistId: screen.playlistId
                            tv: true
                            cellFocused: gridCell.cellFocused
                        }
                    }
                }
            }
        }
    }
}
