import QtQuick
import Torvel

// The place of a playlist's pending notice of removed categories: the
// notice with its Dismiss, or no room at all.
Item {
    id: slot
    required property playlistCard card
    property bool dismissFocused: false
    property var dismiss: null
    readonly property string accessibleName: notice.Accessible.name

    implicitHeight: slot.card.notice ? notice.implicitHeight : 0
    height: implicitHeight

    RemovedCategoriesNotice {
        id: notice
        objectName: slot.card.key + "-notice"
        width: slot.width
        visible: slot.card.notice
        names: slot.card.noticeNames
        dismiss: slot.dismiss
        dismissFocused: slot.dismissFocused
    }
}
