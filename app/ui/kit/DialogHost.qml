import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The one modal dialog of the window: it draws the current request of
// UiServices.dialogs (a confirmation, the sort menu, a setting's picker,
// ChoiceDialog, or a screen's own dialog kind, whose body the request names
// (the categories screen's two questions), in the centre,
// an options sheet at the bottom, or in the centre when it is asked for as
// a dialog) and hands
// back the answer. Escape, Back and a
// press outside dismiss it (the service answers none); "Cancel" of a
// confirmation takes the focus first, a sheet's first row (or the one the
// request names) likewise. A destructive confirmation's button is a
// DangerButton. A request with a badge (a confirmation, a text entry) takes
// DialogFrame's geometry and its buttons stand in DialogActions; a text
// entry's field takes the focus, its check runs in C++ and keeps it open
// with the message under the field.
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
        // Options asked for as a dialog stand in the centre.
        const asSheet = host.dialogs.kind === DialogService.Sheet && !host.dialogs.look.framed;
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
        body.sourceComponent = host.dialogs.hasBody ? screenBody : kind === DialogService.TextEntry ? entryBody : kind === DialogService.Sheet ? sheetRows : kind !== DialogService.Choice ? confirmBody : host.dialogs.look.settingsPicker ? pickerBody : choiceBody;
        popup.open();
        body.forceActiveFocus();
    }

    BottomSheet {
        id: sheet
        objectName: "options-sheet-frame"
        dismiss: () => {
            if (host.dialogs.open && host.dialogs.kind === DialogService.Sheet && host.shownSerial === host.dialogs.serial) {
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
        readonly property bool choice: host.dialogs.kind === DialogService.Choice
        // A setting's picker draws its own card on a transparent surface.
        readonly property bool picker: popup.choice && host.dialogs.look.settingsPicker
        // DialogFrame's geometry: content at most 468 wide, 16 from the edges.
        readonly property bool framed: host.dialogs.look.framed || host.dialogs.look.badgeIcon !== ""
        readonly property real edge: popup.framed ? 32 : 48
        readonly property real maxWidth: popup.framed ? 468 + 48 : host.dialogs.look.maxWidth > 0 ? host.dialogs.look.maxWidth : (choice ? 420 : 520)
        width: Math.min(popup.maxWidth, (parent ? parent.width : 600) - popup.edge)
        height: Math.min(popup.choice && !popup.picker ? 420 : 10000, implicitHeight, (parent ? parent.height : 600) - popup.edge)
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
            readonly property string key: UiServices.dialogs.look.key !== "" ? UiServices.dialogs.look.key : "confirm-dialog"
            objectName: key
            implicitHeight: column.implicitHeight
            focus: true
            Component {
                id: primaryConfirm
                PrimaryPillButton {
                    objectName: UiServices.dialogs.look.confirmKey !== "" ? UiServices.dialogs.look.confirmKey : "confirm-dialog-confirm"
                    label: UiServices.dialogs.texts.confirmLabel
                    icon: UiServices.dialogs.look.confirmIcon
                    action: () => UiServices.dialogs.answer(true)
                }
            }
            Component {
                id: dangerConfirm
                DangerButton {
                    objectName: UiServices.dialogs.look.confirmKey !== "" ? UiServices.dialogs.look.confirmKey : "confirm-dialog-confirm"
                    label: UiServices.dialogs.texts.confirmLabel
                    icon: UiServices.dialogs.look.confirmIcon
                    action: () => UiServices.dialogs.answer(true)
                }
            }
            Column {
                id: column
                width: parent.width
                spacing: column.framed ? 0 : 12
                readonly property bool alert: UiServices.dialogs.look.icon !== "" && !column.framed
                readonly property bool framed: UiServices.dialogs.look.badgeIcon !== ""
                // A framed dialog: its badge at the start, 16 above the title.
                IconBadge {
                    objectName: confirmScope.key + "-badge"
                    visible: column.framed
                    anchors.left: parent.left
                    size: 48
                    icon: column.framed ? UiServices.dialogs.look.badgeIcon : "close"
                    tone: UiServices.dialogs.look.badgeTone
                }
                Item {
                    visible: column.framed
                    width: 1
                    height: 16
                }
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
                        name: column.alert ? UiServices.dialogs.look.icon : "close"
                        color: Theme.secondary
                        mirrored: parent.LayoutMirroring.enabled
                    }
                }
                // Otherwise an icon may stand at the start, above the title.
                KitIcon {
                    objectName: confirmScope.key + "-leading-icon"
                    anchors.left: parent.left
                    visible: !column.alert && !column.framed && UiServices.dialogs.look.leadingIcon !== ""
                    name: UiServices.dialogs.look.leadingIcon !== "" ? UiServices.dialogs.look.leadingIcon : "close"
                    color: Theme.primary
                    width: 32
                    height: 32
                }
                KitText {
                    objectName: confirmScope.key + "-title"
                    width: parent.width
                    content: UiServices.dialogs.texts.title
                    style: Theme.titleLargeStyle
                    maximumLineCount: UiServices.dialogs.look.titleLines
                    elide: Text.ElideRight
                    horizontalAlignment: column.alert ? Text.AlignHCenter : Text.AlignLeft
                }
                Item {
                    visible: column.framed
                    width: 1
                    height: 8
                }
                KitText {
                    objectName: confirmScope.key + "-message"
                    width: parent.width
                    visible: UiServices.dialogs.texts.message !== ""
                    content: UiServices.dialogs.texts.message
                    style: Theme.mutedBodyStyle
                    maximumLineCount: 8
                    horizontalAlignment: column.alert ? Text.AlignHCenter : Text.AlignLeft
                }
                Item {
                    width: 1
                    height: column.framed ? 24 : 8
                }
                DialogActions {
                    visible: column.framed
                    width: parent.width
                    SecondaryPillButton {
                        objectName: !column.framed ? "" : UiServices.dialogs.look.cancelKey !== "" ? UiServices.dialogs.look.cancelKey : "confirm-dialog-cancel"
                        visible: column.framed
                        label: UiServices.dialogs.texts.cancelLabel !== "" ? UiServices.dialogs.texts.cancelLabel : Kit.text(L10n.texts, Kit.Cancel)
                        autofocus: column.framed
                        action: () => UiServices.dialogs.answer(false)
                    }
                    Loader {
                        visible: column.framed
                        active: column.framed
                        sourceComponent: UiServices.dialogs.look.danger ? dangerConfirm : primaryConfirm
                    }
                }
                Row {
                    visible: !column.framed
                    anchors.right: column.alert ? undefined : parent.right
                    anchors.horizontalCenter: column.alert ? parent.horizontalCenter : undefined
                    spacing: 12
                    SecondaryPillButton {
                        objectName: column.framed ? "" : UiServices.dialogs.look.cancelKey !== "" ? UiServices.dialogs.look.cancelKey : "confirm-dialog-cancel"
                        visible: !column.framed
                        label: UiServices.dialogs.texts.cancelLabel !== "" ? UiServices.dialogs.texts.cancelLabel : Kit.text(L10n.texts, Kit.Cancel)
                        autofocus: !column.framed
                        action: () => UiServices.dialogs.answer(false)
                    }
                    Loader {
                        active: !column.framed
                        sourceComponent: UiServices.dialogs.look.danger ? dangerConfirm : primaryConfirm
                    }
                }
            }
        }
    }

    // A screen's own dialog: its body from the request; the request's view
    // is taken once (it is gone when the dialog closes).
    Component {
        id: screenBody
        Loader {
            source: UiServices.dialogs.body
            focus: true
            onLoaded: {
                item.view = UiServices.dialogs.view;
                item.choose = answer => UiServices.dialogs.answer(answer);
                item.forceActiveFocus();
            }
        }
    }

    Component {
        id: pickerBody
        ChoiceDialog {
            title: UiServices.dialogs.texts.title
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
        id: entryBody
        FocusScope {
            id: entryScope
            readonly property string key: UiServices.dialogs.look.key !== "" ? UiServices.dialogs.look.key : "entry-dialog"
            objectName: key
            implicitHeight: entryColumn.implicitHeight
            focus: true
            function submit() {
                UiServices.dialogs.submitText(entryInput.text);
            }
            Column {
                id: entryColumn
                width: parent.width
                IconBadge {
                    objectName: entryScope.key + "-badge"
                    visible: UiServices.dialogs.look.badgeIcon !== ""
                    anchors.left: parent.left
                    size: 48
                    icon: UiServices.dialogs.look.badgeIcon !== "" ? UiServices.dialogs.look.badgeIcon : "close"
                    tone: UiServices.dialogs.look.badgeTone
                }
                Item {
                    width: 1
                    height: 16
                }
                KitText {
                    objectName: entryScope.key + "-title"
                    width: parent.width
                    content: UiServices.dialogs.texts.title
                    style: Theme.titleLargeStyle
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                }
                Item {
                    width: 1
                    height: 16
                }
                // The field: its label, the box (the error colour with a
                // message), the message; laid out in the direction of the
                // first strong letter of its text.
                Column {
                    width: parent.width
                    spacing: 4
                    KitText {
                        width: parent.width
                        content: UiServices.dialogs.entry.label
                        style: Theme.labelStyle
                    }
                    Rectangle {
                        width: parent.width
                        height: 48
                        radius: 12
                        color: Theme.surface
                        LayoutMirroring.enabled: Kit.nameDirection(entryInput.text) === Qt.RightToLeft
                        LayoutMirroring.childrenInherit: true
                        border.width: entryInput.field.activeFocus ? 2 : 1
                        border.color: UiServices.dialogs.entryError !== "" ? Theme.error : entryInput.field.activeFocus ? Theme.blue : Theme.outline
                        TvTextField {
                            id: entryInput
                            objectName: UiServices.dialogs.entry.key
                            anchors.fill: parent
                            anchors.margins: 2
                            autofocus: true
                            semanticLabel: UiServices.dialogs.entry.label
                            textDirection: Kit.nameDirection(entryInput.text) === Qt.RightToLeft ? "rtl" : "ltr"
                            Component.onCompleted: entryInput.text = UiServices.dialogs.entry.text
                            onEdited: UiServices.dialogs.clearEntryError()
                            onSubmitted: entryScope.submit()
                        }
                    }
                    KitText {
                        objectName: UiServices.dialogs.entry.key + "-message"
                        visible: UiServices.dialogs.entryError !== ""
                        x: 12
                        width: parent.width - 24
                        content: UiServices.dialogs.entryError
                        style: Theme.captionStyle
                        color: Theme.error
                        maximumLineCount: 3
                    }
                }
                Item {
                    width: 1
                    height: 24
                }
                DialogActions {
                    width: parent.width
                    SecondaryPillButton {
                        objectName: UiServices.dialogs.look.cancelKey !== "" ? UiServices.dialogs.look.cancelKey : "entry-dialog-cancel"
                        label: UiServices.dialogs.texts.cancelLabel !== "" ? UiServices.dialogs.texts.cancelLabel : Kit.text(L10n.texts, Kit.Cancel)
                        action: () => UiServices.dialogs.answer(false)
                    }
                    PrimaryPillButton {
                        objectName: UiServices.dialogs.look.confirmKey !== "" ? UiServices.dialogs.look.confirmKey : "entry-dialog-confirm"
                        label: UiServices.dialogs.texts.confirmLabel
                        icon: UiServices.dialogs.look.confirmIcon
                        action: () => entryScope.submit()
                    }
                }
            }
        }
    }

    Component {
        id: sheetRows
        FocusScope {
            id: sheetScope
            readonly property string key: UiServices.dialogs.look.key !== "" ? UiServices.dialogs.look.key : "options-sheet"
            objectName: key
            width: parent ? parent.width : 0
            implicitHeight: sheetColumn.implicitHeight
            height: implicitHeight
            focus: true
            // Rows with a tone: each icon in its badge, the rows 8 apart on the
            // low container colour, the heading in the title-large style with
            // its line 4 below it. The rows stand 16 below the heading.
            readonly property bool toned: UiServices.dialogs.sheetRows.length > 0 && UiServices.dialogs.sheetRows[0].tone >= 0
            readonly property bool titled: UiServices.dialogs.texts.title !== ""
            readonly property bool hasMessage: UiServices.dialogs.texts.message !== ""
            // The list reaches into the frame's margins by the room a
            // focused row needs, so its rows span the content's width and
            // no ring is cut.
            readonly property real ringRoom: Theme.focusedRowInset(sheetScope.width, 0)
            // The most the content may take in its frame (the bottom sheet's
            // two thirds of the window, or the dialog's window less its
            // margins and padding): the list scrolls inside what is left.
            readonly property real windowHeight: sheetScope.Window.height > 0 ? sheetScope.Window.height : 720
            readonly property real maxHeight: UiServices.dialogs.look.framed ? sheetScope.windowHeight - 32 - 48
                                                                       : sheetScope.windowHeight * 2 / 3 - 48
            readonly property real headHeight: (sheetTitle.visible ? sheetTitle.height : 0)
                                               + (titleGap.visible ? titleGap.height : 0)
                                               + (sheetMessage.visible ? sheetMessage.height : 0)
                                               + (listGap.visible ? listGap.height : 0)
            Column {
                id: sheetColumn
                width: parent.width
                KitText {
                    id: sheetTitle
                    objectName: sheetScope.key + "-title"
                    visible: sheetScope.titled
                    width: parent.width
                    content: UiServices.dialogs.texts.title
                    style: sheetScope.toned ? Theme.titleLargeStyle : Theme.titleStyle
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    LayoutMirroring.enabled: Kit.nameDirection(UiServices.dialogs.texts.title) === Qt.RightToLeft
                }
                Item {
                    id: titleGap
                    visible: sheetScope.titled && sheetScope.hasMessage
                    width: 1
                    height: sheetScope.toned ? 4 : 8
                }
                KitText {
                    id: sheetMessage
                    objectName: sheetScope.key + "-message"
                    visible: sheetScope.hasMessage
                    width: parent.width
                    content: UiServices.dialogs.texts.message
                    style: Theme.captionStyle
                    maximumLineCount: 2
                    horizontalAlignment: Text.AlignLeft
                }
                // The list's own padding makes up the rest of the gap.
                Item {
                    id: listGap
                    visible: sheetScope.titled || sheetScope.hasMessage
                    width: 1
                    height: 16 - sheetList.padding
                }
                FocusList {
                    id: sheetList
                    objectName: sheetScope.key + "-list"
                    x: -sheetScope.ringRoom
                    width: parent.width + 2 * sheetScope.ringRoom
                    height: Math.min(sheetList.fullHeight, (itemExtent + spacing) * (sheetScope.toned ? 8 : 6),
                                     Math.max(itemExtent + 2 * padding, sheetScope.maxHeight - sheetScope.headHeight))
                    insetRows: true
                    focus: true
                    model: UiServices.dialogs.sheetRows
                    itemExtent: 56
                    spacing: sheetScope.toned ? 8 : 4
                    initialIndex: UiServices.dialogs.initialIndex
                    activate: index => UiServices.dialogs.choose(index)
                    delegate: FocusCell {
                        id: sheetRow
                        required property sheetRow modelData
                        readonly property color ink: sheetRow.modelData.danger ? Theme.error : Theme.onSurface
                        readonly property bool toned: sheetRow.modelData.tone >= 0
                        objectName: sheetRow.modelData.key !== "" ? sheetRow.modelData.key : (UiServices.dialogs.look.key !== "" ? UiServices.dialogs.look.key : "options-sheet") + "-row-" + index
                        radius: sheetRow.toned ? 16 : 12
                        fill: sheetRow.toned ? Theme.surfaceContainerLow : "transparent"
                        Accessible.role: sheetRow.toned ? Accessible.Button : Accessible.MenuItem
                        Accessible.name: sheetRow.modelData.label
                        Row {
                            anchors.fill: parent
                            anchors.leftMargin: sheetRow.toned ? 8 : 12
                            anchors.rightMargin: sheetRow.toned ? 8 : 12
                            spacing: sheetRow.toned ? 12 : 16
                            IconBadge {
                                objectName: sheetRow.objectName + "-badge"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: sheetRow.toned
                                size: 40
                                icon: sheetRow.toned ? sheetRow.modelData.icon : "close"
                                tone: sheetRow.toned ? sheetRow.modelData.tone : Theme.Neutral
                            }
                            KitIcon {
                                objectName: sheetRow.objectName + "-icon"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: !sheetRow.toned && sheetRow.modelData.icon !== ""
                                width: 24
                                height: 24
                                name: sheetRow.modelData.icon !== "" ? sheetRow.modelData.icon : "close"
                                color: sheetRow.ink
                                mirrored: sheetRow.LayoutMirroring.enabled
                            }
                            KitText {
                                objectName: sheetRow.objectName + "-label"
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - (sheetRow.toned ? 52 : 40)
                                content: sheetRow.modelData.label
                                style: sheetRow.toned ? Theme.labelStyle : Theme.bodyStyle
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
