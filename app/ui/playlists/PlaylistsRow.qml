pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// One row of the playlists list: a playlist's card, or the pending notice
// of removed categories above it (12 before its card; cards 16 apart).
// The row is the focus stop; the card or the notice's Dismiss draws it.
FocusCell {
    id: row
    required property playlistCard card
    required property PlaylistsPage tab
    readonly property bool lastRow: row.hostView ? row.index === row.hostView.count - 1 : true
    readonly property real itemWidth: Math.min(1140, row.width)

    objectName: row.card.key
    drawsFocus: false
    fill: "transparent"
    height: row.card.notice ? slot.height + 12 : cardItem.height + (row.lastRow ? 0 : 16)
    Accessible.role: Accessible.Button
    Accessible.name: row.card.notice ? slot.accessibleName : row.card.name

    RemovedCategoriesSlot {
        id: slot
        x: (row.width - row.itemWidth) / 2
        width: row.itemWidth
        visible: row.card.notice
        card: row.card
        dismissFocused: row.cellFocused
        dismiss: () => row.collection.activateAt(row.index)
    }
    PlaylistCard {
        id: cardItem
        x: (row.width - row.itemWidth) / 2
        width: row.itemWidth
        visible: !row.card.notice
        card: row.card
        tab: row.tab
        cardFocused: row.cellFocused
    }
}
