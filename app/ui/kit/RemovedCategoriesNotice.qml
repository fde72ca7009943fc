import QtQuick
import Torvel

// The categories the provider no longer offers (the first six by name, and
// how many more), with "Dismiss".
Rectangle {
    id: notice
    property var names: []
    property var dismiss: null
    // Set, Dismiss only shows this focus and takes no input of its own (a
    // list row that is the focus stop around the notice).
    property var dismissFocused: undefined

    // The button stays beside the text while the whole text fits there.
    readonly property bool sideBySide: noticeText.implicitWidth + 36 + 16 + dismissButton.implicitWidth <= notice.width - 32

    implicitWidth: 640
    implicitHeight: (notice.sideBySide ? Math.max(textRow.height, dismissButton.height)
                                       : textRow.height + 12 + dismissButton.height) + 32
    radius: 16
    color: Theme.withAlpha(Theme.secondary, 0.12)

    Accessible.role: Accessible.Grouping
    Accessible.name: noticeText.content

    Row {
        id: textRow
        anchors.left: parent.left
        anchors.leftMargin: 16
        y: notice.sideBySide ? (notice.height - height) / 2 : 16
        width: notice.sideBySide ? notice.width - 32 - 16 - dismissButton.width : notice.width - 32
        spacing: 12
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            name: "folderOff"
            color: Theme.secondary
        }
        KitText {
            id: noticeText
            objectName: "removed-categories-text"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, textRow.width - 36))
            content: Kit.removedCategoriesText(L10n.texts, notice.names)
            style: Theme.bodyStyle
            maximumLineCount: 4
        }
    }
    SecondaryPillButton {
        id: dismissButton
        objectName: "removed-categories-dismiss"
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: notice.sideBySide ? (notice.height - height) / 2 : 16 + textRow.height + 12
        label: Kit.text(L10n.texts, Kit.Dismiss)
        icon: "close"
        action: notice.dismiss
        focused: notice.dismissFocused
    }
}
