import QtQuick
import Torvel

// The parental PIN prompt: the code-entry panel with the lock badge, the
// purpose's title and message, the dots, the notice and the keypad. The
// dialog decides everything (its entry holds the typed digits); the page
// closes with true when the PIN was accepted (or none is set) and with
// false when the user gives up.
FocusScope {
    id: screenRoot
    objectName: "pin-screen"
    property string screenName
    property string pageLocation
    property var pageId

    function preHandleKey(key, modifiers, repeat) {
        return dialog.handleKey(key, modifiers, repeat);
    }
    function handleBack() {
        return dialog.handleBack();
    }

    PinDialogPage {
        id: dialog
        pageLocation: screenRoot.pageLocation
        pageId: screenRoot.pageId
        texts: L10n.texts
        onFocusKeyRequested: index => keypad.focusKey(index)
    }

    CodeEntryPanel {
        id: panel
        objectName: "pin-panel"
        anchors.fill: parent
        icon: "lock"
        title: dialog.title
        message: dialog.message
        dots: CodeDots {
            objectName: "pin-dots"
            count: dialog.entry.digitCount
            errorGeneration: dialog.entry.errorGeneration
        }
        notice: NoticeLine {
            objectName: "pin-notice"
            text: dialog.noticeText
            icon: dialog.noticeIcon
            busy: dialog.noticeBusy
        }
        keypad: NumericKeypad {
            id: keypad
            objectName: "pin-keypad"
            digitsEnabled: dialog.entry.digitsEnabled
            busy: dialog.checking
            append: digit => dialog.entry.typeDigit(digit)
            remove: () => dialog.entry.removeDigit()
            cancel: () => dialog.cancel()
        }
    }
}
