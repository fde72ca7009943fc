import QtQuick
import Torvel

// The live buttons at the end of the player's action row: the heart (only
// for a channel the live list knows; filled for a favorite), last channel
// (dimmed without a previous channel) and the channel's programme list.
Row {
    id: actions
    // The page lets the model go with the piece; a view may outlive it by a moment.
    required property PlayerLiveActionsModel model
    property bool focusable: true

    OverlayIconButton {
        objectName: "player-live-favorite"
        visible: actions.model ? actions.model.hasHeart : false
        icon: actions.model && actions.model.favorite ? "heart" : "heartOutline"
        focusable: actions.focusable && visible
        action: () => {
            if (actions.model)
                actions.model.toggleFavorite();
        }
    }
    OverlayIconButton {
        objectName: "player-live-swap"
        icon: "swap"
        focusable: actions.focusable
        action: actions.model && actions.model.canSwap ? () => actions.model.lastChannel() : null
    }
    OverlayIconButton {
        objectName: "player-live-guide"
        icon: "list"
        focusable: actions.focusable
        action: () => {
            if (actions.model)
                actions.model.openGuide();
        }
    }
}
