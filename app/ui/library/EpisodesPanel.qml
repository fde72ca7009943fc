pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The episodes side panel of episode playback, inside 16 px margins:
// "Episodes", the series title, the strip of seasons (two or more) and the
// episodes of the selected season. The list takes the focus when the panel
// opens, on the row remembered for its season, else on the playing episode.
FocusScope {
    id: panel
    // The page lets the model go with the piece; a view may outlive it by a moment.
    required property EpisodesPanelModel model
    property bool focusable: true
    focus: true

    FontMetrics {
        id: labelMetrics
        font: Theme.labelStyle.font
    }
    FontMetrics {
        id: captionMetrics
        font: Theme.captionStyle.font
    }

    Column {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        KitText {
            objectName: "series-panel-title"
            width: header.width
            content: panel.model ? panel.model.title(L10n.texts) : ""
            style: Theme.titleStyle
            color: Theme.playerOnOverlay
            maximumLineCount: 2
        }
        KitText {
            objectName: "series-panel-series"
            visible: content !== ""
            width: header.width
            content: panel.model ? panel.model.seriesTitle : ""
            style: Theme.captionStyle
            color: Theme.withAlpha(Theme.playerOnOverlay, 0.72)
            maximumLineCount: 2
        }
    }

    FocusList {
        id: strip
        objectName: "series-panel-seasons"
        visible: panel.model !== null && panel.model.showSeasons
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        height: visible ? panel.model.seasonStripHeight(labelMetrics.height, captionMetrics.height) + 2 * padding : 0
        orientation: ListView.Horizontal
        spacing: 8
        itemExtent: 140
        positionKey: "series-panel-seasons"
        model: panel.model ? panel.model.seasons : []
        // The selected season's chip is in view from the start.
        Component.onCompleted: {
            strip.initialIndex = panel.model ? panel.model.seasonsInitialRow : 0;
            strip.view.positionViewAtIndex(strip.initialIndex, ListView.Contain);
        }
        activate: index => {
            if (panel.model)
                panel.model.selectSeason(panel.model.seasons[index]);
        }
        delegate: PanelSeasonChip {
            owner: panel.model
        }
    }

    // The episode list of the selected season, made again for each season
    // (its own position key); a new list does not take the focus from the strip.
    FocusScope {
        id: listScope
        anchors.top: strip.visible ? strip.bottom : header.bottom
        anchors.topMargin: strip.visible ? 4 : 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        focus: true

        Repeater {
            model: panel.model ? [panel.model.episodesKey] : []
            delegate: FocusList {
                id: list
                required property string modelData
                objectName: modelData
                anchors.fill: parent
                focus: true
                positionKey: modelData
                model: panel.model ? panel.model.episodes : null
                itemExtent: panel.model ? panel.model.episodeItemExtent(labelMetrics.height, captionMetrics.height) : 0
                spacing: 8
                Component.onCompleted: list.initialIndex = panel.model ? panel.model.currentRow : 0
                onItemFocused: {
                    if (panel.model)
                        panel.model.rowFocused();
                }
                activate: index => {
                    if (panel.model)
                        panel.model.activate(index);
                }
                delegate: PanelEpisodeItem {
                    owner: list.panelModel
                }
                readonly property EpisodesPanelModel panelModel: panel.model
            }
        }
    }
}
