import QtQuick
import Torvel

// The footer of the form: cancel and check-and-save, or while a check runs
// the cancel of the check and its progress, in a row as wide as the form's
// content.
Item {
    id: footer
    required property PlaylistFormModel form
    required property PlaylistStatusPart status
    required property playlistFormLabels labels
    required property real contentWidth
    // Cancel was pressed (no check running).
    signal closeRequested()

    objectName: "playlists-footer"
    height: 80
    Rectangle {
        width: parent.width
        height: 1
        color: Theme.outlineVariant
    }
    Row {
        id: footerRow
        x: (footer.width - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        width: footer.contentWidth
        spacing: 12
        readonly property real share: (width - spacing) / 5
        SecondaryPillButton {
            objectName: "playlists-cancel-footer"
            visible: !footer.status.checking
            width: footerRow.share * 2
            label: footer.labels.cancel
            action: () => footer.closeRequested()
        }
        PrimaryPillButton {
            objectName: "playlists-check-save"
            visible: !footer.status.checking
            width: footerRow.share * 3
            label: footer.labels.checkSave
            icon: "checklist"
            action: () => footer.form.submitForm()
        }
        SecondaryPillButton {
            objectName: "playlists-cancel-check"
            visible: footer.status.checking
            width: footerRow.share * 2
            label: footer.labels.cancel
            action: () => footer.form.cancelRunningCheck()
        }
        PrimaryPillButton {
            objectName: "playlists-checking"
            visible: footer.status.checking
            width: footerRow.share * 3
            opacity: Theme.disabledOpacity
            label: footer.labels.checking
            icon: "hourglass"
        }
    }
}
