import QtQuick

// Where the player page draws a piece that the opener built (the playback
// hooks' builders): the piece's file is made with the model as its required
// `model` property, and made again whenever the model changes. A piece
// with a `focusable` property follows the slot's.
Loader {
    id: slot
    property url view
    property QtObject viewModel
    property bool focusable: true

    function reload() {
        if (slot.viewModel)
            slot.setSource(slot.view, {
                               "model": slot.viewModel
                           })
        else
            slot.source = ""
    }
    // The old piece goes at once, before its model (the page lets the model
    // go after this); the new one comes once both the file and the model
    // have been read again.
    function replace() {
        slot.source = ""
        if (slot.viewModel)
            Qt.callLater(slot.reload)
    }
    onViewModelChanged: replace()
    onViewChanged: replace()
    Component.onCompleted: reload()
    onLoaded: {
        if (item.hasOwnProperty("focusable"))
            item.focusable = Qt.binding(() => slot.focusable)
    }
}
