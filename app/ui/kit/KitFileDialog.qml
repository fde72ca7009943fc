pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The application's own file dialog over FileDialogModel: the title, the
// folder shown (left to right), its entries (the parent folder, the folders,
// then the files) in a FocusList, in save mode the file name, the issue
// line, and Cancel and Open or Save. A save to a file that is there asks
// first: the question names the file, "Don't replace" (focused) goes back to
// the name, "Replace" (the danger button) saves over it; meanwhile the
// entries and the name rest. By keys: the arrows move through the entries
// and on to the field and the buttons, Select, Return and Enter activate,
// Back and Escape cancel (while asking: do not replace). `open()` shows it
// in `folder`; the answer is `finished(file)`, an empty address when
// cancelled.
DialogFrame {
    id: dialog
    objectName: "file-dialog"
    property alias mode: files.mode
    property alias title: files.requestedTitle
    property alias suffix: files.suffix
    property string folder: ""
    property string fileName: ""
    readonly property FileDialogModel controller: files
    signal finished(url file)

    function open() {
        files.start(dialog.folder, dialog.fileName);
        dialog.shown = true;
    }

    anchors.fill: parent
    maxContentWidth: 560
    dismiss: () => files.askingReplace ? files.keepFile() : files.cancel()

    FileDialogModel {
        id: files
        texts: L10n.texts
        onFocusRequested: index => list.focusListItem(index)
        // Once the bindings followed: the question's safe answer, or back
        // to the name.
        onAskingReplaceChanged: Qt.callLater(() => {
            if (files.askingReplace)
                keepButton.forceActiveFocus();
            else if (dialog.shown)
                nameField.forceActiveFocus();
        })
        onFinished: file => {
            dialog.shown = false;
            dialog.finished(file);
        }
    }

    // Inset so that the focus rings of the rows and buttons stay inside.
    Column {
        x: 4
        width: parent.width - 8
        spacing: 16
        bottomPadding: 6

        KitText {
            objectName: "file-dialog-title"
            width: parent.width
            content: files.title
            style: Theme.titleLargeStyle
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
        }
        Row {
            width: parent.width
            spacing: 8
            KitIcon {
                id: folderIcon
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                name: "folderOpen"
                color: Theme.onSurfaceVariant
            }
            KitText {
                objectName: "file-dialog-folder"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - folderIcon.width - parent.spacing
                content: files.folderText
                style: Theme.mutedBodyStyle
                maximumLineCount: 1
                elide: Text.ElideMiddle
                horizontalAlignment: Text.AlignLeft
            }
        }
        Item {
            width: parent.width
            height: list.height
            FocusList {
                id: list
                objectName: "file-dialog-list"
                width: parent.width
                height: 5 * (list.itemExtent + list.spacing) + 2 * list.padding
                insetRows: true
                focus: files.mode === FileDialogModel.Open
                enabled: !files.askingReplace
                model: files.entries
                itemExtent: 52
                spacing: 4
                initialIndex: files.focusIndex
                activate: index => files.activate(index)
                onItemFocused: index => files.focusRow(index)
                delegate: FocusCell {
                    id: row
                    required property fileDialogEntry modelData
                    objectName: "file-dialog-row-" + row.index
                    radius: 12
                    fill: row.index === files.selectedIndex ? Theme.withAlpha(Theme.primary, 0.12) : "transparent"
                    Accessible.role: Accessible.ListItem
                    Accessible.name: row.modelData.name
                    Row {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 12
                        KitIcon {
                            objectName: row.objectName + "-icon"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24
                            height: 24
                            name: row.modelData.icon
                            mirrored: row.LayoutMirroring.enabled
                            color: row.modelData.folder ? Theme.primary : Theme.onSurfaceVariant
                        }
                        KitText {
                            objectName: row.objectName + "-name"
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 36
                            content: row.modelData.name
                            style: Theme.bodyStyle
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                        }
                    }
                }
            }
            KitText {
                objectName: "file-dialog-empty"
                visible: files.empty && files.issue === FileDialogModel.NoIssue
                anchors.centerIn: parent
                width: parent.width - 32
                content: files.emptyText
                style: Theme.mutedBodyStyle
                horizontalAlignment: Text.AlignHCenter
            }
        }
        Column {
            width: parent.width
            spacing: 6
            visible: files.mode === FileDialogModel.Save
            KitText {
                width: parent.width
                content: files.nameLabel
                style: Theme.labelStyle
                horizontalAlignment: Text.AlignLeft
            }
            // The name in a filled, rounded box, ringed while focused.
            Rectangle {
                width: parent.width
                height: Math.max(48, nameField.implicitHeight + 8)
                radius: 12
                color: Theme.surfaceContainerHigh
                border.width: nameField.activeFocus ? 3 : 0
                border.color: Theme.blue
                TvTextField {
                    id: nameField
                    objectName: "file-dialog-name"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.margins: 4
                    anchors.verticalCenter: parent.verticalCenter
                    enabled: files.mode === FileDialogModel.Save && !files.askingReplace
                    text: files.fileName
                    semanticLabel: files.nameLabel
                    onEdited: text => files.fileName = text
                    onSubmitted: files.confirm()
                }
            }
        }
        KitText {
            objectName: "file-dialog-issue"
            visible: files.issueText !== ""
            width: parent.width
            content: files.issueText
            style: Theme.bodyStyle
            color: Theme.error
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
        }
        DialogActions {
            width: parent.width
            visible: !files.askingReplace
            SecondaryPillButton {
                objectName: "file-dialog-cancel"
                label: files.cancelLabel
                action: () => files.cancel()
            }
            PrimaryPillButton {
                objectName: "file-dialog-confirm"
                label: files.confirmLabel
                autofocus: files.mode === FileDialogModel.Save
                action: files.canConfirm ? () => files.confirm() : null
            }
        }
        KitText {
            objectName: "file-dialog-replace-question"
            visible: files.askingReplace
            width: parent.width
            content: files.replaceQuestion
            style: Theme.bodyStyle
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
        }
        DialogActions {
            width: parent.width
            visible: files.askingReplace
            SecondaryPillButton {
                id: keepButton
                objectName: "file-dialog-keep"
                label: files.keepLabel
                action: () => files.keepFile()
            }
            DangerButton {
                objectName: "file-dialog-replace"
                label: files.replaceLabel
                action: () => files.replaceFile()
            }
        }
    }
}
