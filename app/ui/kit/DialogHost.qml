import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The one modal dialog of the window: it draws the current request of
// UiServices.dialogs (a confirmation or a choice list) and hands back the
// answer. Escape, Back and a press outside dismiss it (the service answers
// none); "Cancel" of a confirmation takes the focus first.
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
            return;
        }
        if (host.shownSerial === host.dialogs.serial)
            return;
        host.shownSerial = host.dialogs.serial;
        body.sourceComponent = null;
        body.sourceComponent = host.dialogs.kind === "choice" ? choiceBody : confirmBody;
        popup.open();
        body.forceActiveFocus();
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
        readonly property real maxWidth: choice ? 420 : 520
        width: Math.min(popup.maxWidth, (parent ? parent.width : 600) - 48)
        height: Math.min(popup.choice ? 420 : 10000, implicitHeight, (parent ? parent.height : 600) - 48)
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        padding: popup.choice ? 12 : 24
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
                    PrimaryPillButton {
                        objectName: UiServices.dialogs.confirmKey !== "" ? UiServices.dialogs.confirmKey : "confirm-dialog-confirm"
                        label: UiServices.dialogs.confirmLabel
                        action: () => UiServices.dialogs.answer(true)
                    }
                }
            }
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
}
