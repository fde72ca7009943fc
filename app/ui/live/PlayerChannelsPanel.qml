import QtQuick
import Torvel

// The channels side panel of live playback: the live TV icon, "Channels" and
// the count of the visible list, then its channels as compact tiles, 56
// high. The row of the playing channel has the focus when the panel opens;
// moving through the rows plays nothing.
FocusScope {
    id: panel
    // The page lets the model go with the piece; a view may outlive it by a moment.
    required property PlayerChannelsPanelModel model
    property bool focusable: true
    focus: true

    Row {
        id: header
        objectName: "player-channels-header"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 24
        spacing: 8
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: "liveTv"
            color: Theme.liveOverlayMutedInk
        }
        KitText {
            objectName: "player-channels-title"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, header.width - 28 - count.width - 8)
            content: panel.model ? panel.model.title(L10n.texts) : ""
            style: Theme.titleStyle
            color: Theme.liveOverlayInk
            maximumLineCount: 1
        }
        KitText {
            id: count
            objectName: "player-channels-count"
            anchors.verticalCenter: parent.verticalCenter
            // Read again whenever the list changes.
            content: panel.model && panel.model.count >= 0 ? panel.model.countText(L10n.texts) : ""
            style: Theme.captionStyle
            color: Theme.liveOverlayMutedInk
            maximumLineCount: 1
        }
    }

    FocusList {
        id: list
        objectName: "player-channels-list"
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        focus: true
        model: panel.model ? panel.model.channels : null
        itemExtent: 56
        // Where the panel opened; later changes of the list do not move it.
        Component.onCompleted: list.initialIndex = panel.model ? panel.model.initialIndex : 0
        activate: index => {
            if (panel.model)
                panel.model.activate(index);
        }
        longPress: index => {
            if (panel.model)
                panel.model.toggleFavorite(index);
        }
        delegate: LiveChannelTile {}
    }
}
