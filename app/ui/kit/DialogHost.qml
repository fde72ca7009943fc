import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The one modal dialog of the window: it draws the current request of
// UiServices.dialogs (a confirmation, the sort menu, a setting's picker,
// ChoiceDialog, or a screen's own dialog kind, such as the categories
// screen's CategoryActionsDialog and PlaylistChooserDialog, in the centre,
// an options sheet at the bottom) and hands
// back the answer. Escape, Back and a
// press outside dismiss it (the service answers none); "Cancel" of a
// confirmation takes the focus first, a sheet's first row (or the one the
// request names) likewise. A destructive confirmation's button is a
// DangerButton.
Item {
    id: host
    objectName: "dialog-host"
    anchors.fill: parent

    readonly property DialogService dialogs: UiServices.dialogs
    // The request the popup shows; a close of an older one answers nothing.
    property int shownSerial: 0

    function sync() {
        if (!host.dialogs.open) {
            host.shownSerial = 0;
            popup.close();
            sheet.shown = false;
            return;
        }
        if (host.shownSerial === host.dialogs.serial)
            return;
        // The shape that is not needed closes before the new request counts
        // as shown, so its closing answers nothing.
        const asSheet = host.dialogs.kind === "sheet";
        if (asSheet)
            popup.close();
        else
            sheet.shown = false;
        host.shownSerial = host.dialogs.serial;
        if (asSheet) {
            sheetBody.sourceComponent = null;
            sheetBody.sourceComponent = sheetRows;
            sheet.shown = true;
            sheetBody.forceActiveFocus();
            return;
        }
        body.sourceComponent = null;
        const kind = host.dialogs.kind;
        body.sourceComponent = kind === "categoryActions" ? categoryActionsBody : kind === "playlistChooser" ? chooserBody : kind !== "choice" ? confirmBody : host.dialogs.settingsPicker ? pickerBody : choiceBody;
        popup.open();
        body.forceActiveFocus();
    }

    BottomSheet {
        id: sheet
        objectName: "options-sheet-frame"
        dismiss: () => {
            if (host.dialogs.open && host.dialogs.kind === "sheet" && host.shownSerial === host.dialogs.serial) {
                host.shownSerial = 0;
                host.dialogs.dismiss();
            }
        }
        Loader {
            id: sheetBody
            width: parent.width
            focus: true
        }
    }

    readonly property bool requestOpen: host.dialogs.open
    readonly property int requestSerial: host.dialogs.serial
    onRequestOpenChanged: host.sync()
    onRequestSerialChanged: host.sync()
    Component.onCompleted: host.sync()

    Popup {
        id: popup
        objectName: "dialog-popup"
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        readonly property bool choice: host.dialogs.kind === "choice"
        // A setting's picker draws its own card on a transparent surface.
        readonly property bool picker: popup.choice && host.dialogs.settingsPicker
        readonly property real maxWidth: host.dialogs.maxWidth > 0 ? host.dialogs.maxWidth : (choice ? 420 : 520)
        width: Math.min(popup.maxWidth, (parent ? parent.width : 600) - 48)
        height: Math.min(popup.choice && !popup.picker ? 420 : 10000, implicitHeight, (parent ? parent.height : 600) - 48)
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        padding: popup.picker ? 0 : popup.choice ? 12 : 24
        enter: Transition {
            NumberAnimation {
                property: "opacity"
                from: 0
                to: 1
                duration: Theme.motion(100)
            }
        }
        onClosed: {
            // Closed by Escape, Back or a press outside: a dismissal.
            if (host.dialogs.open && host.shownSerial === host.dialogs.serial) {
                host.shownSerial = 0;
                host.dialogs.dismiss();
            }
        }

        background: Item {
            visible: !popup.picker
            ShadowBox {
                anchors.fill: parent
                token: "raisedShadow"
                radius: 24
            }
            Rectangle {
                anchors.fill: parent
                radius: 24
                color: Theme.surfaceContainerLowest
            }
        }

        FocusScope {
            anchors.fill: parent
            focus: true
            LayoutMirroring.enabled: L10n.rightToLeft
            LayoutMirroring.childrenInherit: true
            implicitHeight: body.implicitHeight
            // The remote's Back (and Escape) that the body leaves dismiss
            // the dialog; the page under it never sees them.
            Keys.onPressed: event => {
                if (!KeySets.isBackKey(event.key))
                    return;
                event.accepted = true;
                popup.close();
            }
            Loader {
                id: body
                anchors.fill: parent
                focus: true
            }
        }
    }

    Component {
        id: confirmBody
        FocusScope {
            id: confirmScope
            readonly property string key: UiServices.dialogs.key !== "" ? UiServices.dialogs.key : "confirm-dialog"
            objectName: key
            implicitHeight: column.implicitHeight
            focus: true
            Component {
                id: primaryConfirm
                PrimaryPillButton {
                    objectName: UiServices.dialogs.confirmKey !== "" ? UiServices.dialogs.confirmKey : "confirm-dialog-confirm"
                    label: UiServices.dialogs.confirmLabel
                    icon: UiServices.dialogs.confirmIcon
                    action: () => UiServices.dialogs.answer(true)
                }
            }
            Component {
                id: dangerConfirm
                DangerButton {
                    objectName: UiServices.dialogs.confirmKey !== "" ? UiServices.dialogs.confirmKey : "confirm-dialog-confirm"
                    label: UiServices.dialogs.confirmLabel
                    icon: UiServices.dialogs.confirmIcon
                    action: () => UiServices.dialogs.answer(true)
                }
            }
            Column {
                id: column
                width: parent.width
                spacing: 12
                readonly property bool alert: UiServices.dialogs.icon !== ""
                // An alert: its icon in a circle above, everything centred.
                Rectangle {
                    objectName: confirmScope.key + "-icon"
                    visible: column.alert
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 64
                    height: 64
                    radius: 32
                    color: Theme.secondaryContainer
                    KitIcon {
                        anchors.centerIn: parent
                        width: 32
                        height: 32
                        name: column.alert ? UiServices.dialogs.icon : "close"
                        color: Theme.secondary
                        mirrored: parent.LayoutMirroring.enabled
                    }
                }
                // Otherwise an icon may stand at the start, above the title.
                KitIcon {
                    objectName: confirmScope.key + "-leading-icon"
                    anchors.left: parent.left
                    visible: !column.alert && UiServices.dialogs.leadingIcon !== ""
                    name: UiServices.dialogs.leadingIcon !== "" ? UiServices.dialogs.leadingIcon : "close"
                    color: Theme.primary
                    width: 32
                    height: 32
                }
                KitText {
                    objectName: confirmScope.key + "-title"
                    width: parent.width
                    content: UiServices.dialogs.title
                    style: Theme.titleLargeStyle
                    maximumLineCount: UiServices.dialogs.titleLines
                    elide: Text.ElideRight
                    horizontalAlignment: column.alert ? Text.AlignHCenter : Text.AlignLeft
                }
                KitText {
                    objectName: confirmScope.key + "-message"
                    width: parent.width
                    visible: UiServices.dialogs.message !== ""
                    content: UiServices.dialogs.message
                    style: Theme.mutedBodyStyle
                    maximumLineCount: 8
                    horizontalAlignment: column.alert ? Text.AlignHCenter : Text.AlignLeft
                }
                Item {
                    width: 1
                    height: 8
                }
                Row {
                    anchors.right: column.alert ? undefined : parent.right
                    anchors.horizontalCenter: column.alert ? parent.horizontalCenter : undefined
                    spacing: 12
                    SecondaryPillButton {
                        objectName: UiServices.dialogs.cancelKey !== "" ? UiServices.dialogs.cancelKey : "confirm-dialog-cancel"
                        label: UiServices.dialogs.cancelLabel !== "" ? UiServices.dialogs.cancelLabel : Kit.text(L10n.texts, Kit.Cancel)
                        autofocus: true
                        action: () => UiServices.dialogs.answer(false)
                    }
                    Loader {
                        sourceComponent: UiServices.dialogs.danger ? dangerConfirm : primaryConfirm
                    }
                }
            }
        }
    }

    // The categories screen's two questions.
    Component {
        id: categoryActionsBody
        // The request's view is taken once: it is gone when the dialog closes.
        CategoryActionsDialog {
            Component.onCompleted: view = UiServices.dialogs.view
            choose: action => UiServices.dialogs.answer(action)
        }
    }
    Component {
        id: chooserBody
        PlaylistChooserDialog {
            Component.onCompleted: view = UiServices.dialogs.view
            choose: id => UiServices.dialogs.answer(id)
        }
    }

    Component {
        id: pickerBody
        ChoiceDialog {
            title: UiServices.dialogs.title
            rows: UiServices.dialogs.choices
            initialIndex: UiServices.dialogs.initialIndex
            choose: index => UiServices.dialogs.choose(index)
        }
    }

    Component {
        id: choiceBody
        SortMenu {
            rows: UiServices.dialogs.choices
            initialIndex: UiServices.dialogs.initialIndex
            choose: index => UiServices.dialogs.choose(index)
        }
    }

    Component {
        id: sheetRows
        FocusScope {
            id: sheetScope
            readonly property string key: UiServices.dialogs.key !== "" ? UiServices.dialogs.key : "options-sheet"
            objectName: key
            width: parent ? parent.width : 0
            implicitHeight: sheetColumn.implicitHeight
            height: implicitHeight
            focus: true
            Column {
                id: sheetColumn
                width: parent.width
                spacing: 8
                KitText {
                    objectName: sheetScope.key + "-title"
                    visible: UiServices.dialogs.title !== ""
                    width: parent.width
                    content: UiServices.dialogs.title
                    style: Theme.titleStyle
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                }
                FocusList {
                    id: sheetList
                    objectName: sheetScope.key + "-list"
                    width: parent.width
                    height: Math.min(UiServices.dialogs.sheetRows.length * (itemExtent + spacing), 56 * 6)
                    focus: true
                    model: UiServices.dialogs.sheetRows
                    itemExtent: 56
                    spacing: 4
                    initialIndex: UiServices.dialogs.initialIndex
                    activate: index => UiServices.dialogs.choose(index)
                    delegate: FocusCell {
                        id: sheetRow
                        required property var modelData
                        readonly property color ink: sheetRow.modelData.danger ? Theme.error : Theme.onSurface
                        objectName: (UiServices.dialogs.key !== "" ? UiServices.dialogs.key : "options-sheet") + "-row-" + index
                        radius: 12
                        fill: "transparent"
                        Accessible.role: Accessible.MenuItem
                        Accessible.name: sheetRow.modelData.label
                        Row {
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            spacing: 16
                            KitIcon {
                                objectName: sheetRow.objectName + "-icon"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: sheetRow.modelData.icon !== ""
                                width: 24
                                height: 24
                                name: sheetRow.modelData.icon !== "" ? sheetRow.modelData.icon : "close"
                                color: sheetRow.ink
                                mirrored: sheetRow.LayoutMirroring.enabled
                            }
                            KitText {
                                objectName: sheetRow.objectName + "-label"
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 40
                                content: sheetRow.modelData.label
                                style: Theme.bodyStyle
                                color: sheetRow.ink
                                maximumLineCount: 2
                                horizontalAlignment: Text.AlignLeft
                            }
                        }
                    }
                }
            }
        }
    }
}
