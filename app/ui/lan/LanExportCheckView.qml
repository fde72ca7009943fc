import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The export check over the whole window: the code-entry panel with the
// phone-and-lock badge, the question naming the phone, the dots, the tries
// left, whether the backup has a password, the countdown and the keypad.
// The dialog's model decides everything: digit keys, Backspace and Delete
// and a paste type, Escape, Back and the keypad's cancel refuse the request.
Item {
    id: view
    property LanExportCheckDialog dialog: null

    Popup {
        id: popup
        objectName: "lan-export-check"
        modal: true
        focus: true
        visible: view.dialog !== null
        closePolicy: Popup.NoAutoClose
        // The "5" takes the focus each time the dialog opens.
        onOpened: keypad.focusKey(4)
        x: 0
        y: 0
        width: view.width
        height: view.height
        padding: 0
        background: Rectangle {
            color: Theme.surface
        }

        FocusScope {
            anchors.fill: parent
            focus: true
            LayoutMirroring.enabled: L10n.rightToLeft
            LayoutMirroring.childrenInherit: true
            Nav.group: true
            Nav.edge: Nav.Stop
            Keys.onPressed: event => {
                if (!view.dialog)
                    return;
                if (KeySets.isBackKey(event.key)) {
                    event.accepted = true;
                    view.dialog.cancel();
                    return;
                }
                event.accepted = view.dialog.handleKey(event.key, event.modifiers, event.isAutoRepeat);
            }

            CodeEntryPanel {
                objectName: "lan-export-check-panel"
                anchors.fill: parent
                icon: "phoneLock"
                title: view.dialog ? view.dialog.title : ""
                message: view.dialog ? view.dialog.message : ""
                dots: CodeDots {
                    objectName: "lan-export-check-dots"
                    count: view.dialog ? view.dialog.digitCount : 0
                    errorGeneration: view.dialog ? view.dialog.wrongCount : 0
                }
                notice: Item {
                    // As wide as the panel gives.
                    implicitWidth: 2000
                    implicitHeight: noticeLines.height
                    Column {
                        id: noticeLines
                        width: parent.width
                        spacing: 4
                        NoticeLine {
                            objectName: "lan-export-check-tries"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(implicitWidth, parent.width)
                            text: view.dialog ? view.dialog.triesLine : ""
                            icon: "error"
                        }
                        KitText {
                            objectName: "lan-export-check-password"
                            visible: content !== ""
                            width: parent.width
                            content: view.dialog ? view.dialog.passwordLine : ""
                            style: Theme.labelStyle
                            horizontalAlignment: Text.AlignHCenter
                        }
                        KitText {
                            objectName: "lan-export-check-countdown"
                            width: parent.width
                            content: view.dialog ? view.dialog.countdownLine : ""
                            style: Theme.mutedBodyStyle
                            horizontalAlignment: Text.AlignHCenter
                        }
                    }
                }
                keypad: NumericKeypad {
                    id: keypad
                    objectName: "lan-export-check-keypad"
                    append: digit => {
                        if (view.dialog)
                            view.dialog.typeDigit(parseInt(digit));
                    }
                    remove: () => {
                        if (view.dialog)
                            view.dialog.removeDigit();
                    }
                    cancel: () => {
                        if (view.dialog)
                            view.dialog.cancel();
                    }
                }
            }
        }
    }
}
