import QtQuick
import Torvel

// The kit's frames of a screen's own dialogs, one at a time (`shown`:
// "frame", "sheet" or "file"): a DialogFrame with a message and its buttons
// in DialogActions at the bottom end; a BottomSheet with a row as wide as
// the sheet and two buttons; the file dialog saving into `folder`.
Item {
    id: sample
    property string shown: ""
    property string folder: ""
    onShownChanged: {
        if (sample.shown === "file")
            files.open();
    }

    DialogFrame {
        objectName: "sample-frame"
        anchors.fill: parent
        shown: sample.shown === "frame"
        dismiss: () => sample.shown = ""
        Column {
            width: parent.width
            spacing: 16
            KitText {
                objectName: "sample-frame-title"
                width: parent.width
                content: "Already on this device"
                style: Theme.titleLargeStyle
            }
            KitText {
                width: parent.width
                content: "This playlist is saved here already. Open it from your playlists."
                style: Theme.mutedBodyStyle
            }
            DialogActions {
                width: parent.width
                SecondaryPillButton {
                    objectName: "sample-frame-cancel"
                    label: "Cancel"
                    action: () => sample.shown = ""
                }
                PrimaryPillButton {
                    objectName: "sample-frame-ok"
                    label: "OK"
                    autofocus: true
                    action: () => sample.shown = ""
                }
            }
        }
    }

    BottomSheet {
        objectName: "sample-sheet"
        anchors.fill: parent
        shown: sample.shown === "sheet"
        dismiss: () => sample.shown = ""
        SettingsNavRow {
            objectName: "sample-sheet-row"
            width: parent.width
            icon: "settings"
            title: "Playback settings"
            action: () => sample.shown = ""
        }
        Flow {
            width: parent.width
            spacing: 12
            SecondaryPillButton {
                objectName: "sample-sheet-cancel"
                label: "Cancel"
                action: () => sample.shown = ""
            }
            PrimaryPillButton {
                objectName: "sample-sheet-ok"
                label: "OK"
                autofocus: true
                action: () => sample.shown = ""
            }
        }
    }

    KitFileDialog {
        id: files
        mode: FileDialogModel.Save
        title: "Save the backup"
        folder: sample.folder
        fileName: "torvel-backup"
        suffix: "json"
        onFinished: sample.shown = ""
    }
}
