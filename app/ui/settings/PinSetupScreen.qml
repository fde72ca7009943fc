import QtQuick
import Torvel

// The new-PIN page: the code-entry panel with the step's badge, title and
// message, the dots, the notice (with "Choose another" and "Keep it" under
// the easy-PIN warning) and the keypad. PinSetupPage decides everything
// (its step holds the step's texts, its entry the typed digits); the page
// closes with true once a PIN was saved and with false when the user
// leaves.
FocusScope {
    id: screenRoot
    objectName: "pin-setup-screen"
    property string screenName
    property string pageLocation
    property var pageId

    function preHandleKey(key, modifiers, repeat) {
        return setup.handleKey(key, modifiers, repeat);
    }
    function handleBack() {
        return setup.handleBack();
    }

    PinSetupPage {
        id: setup
        pageLocation: screenRoot.pageLocation
        pageId: screenRoot.pageId
        texts: L10n.texts
        onFocusKeyRequested: index => keypad.focusKey(index)
        onFocusChooseAnotherRequested: chooseAnother.forceActiveFocus()
    }

    CodeEntryPanel {
        id: panel
        objectName: "pin-setup-panel"
        anchors.fill: parent
        icon: setup.step.icon
        title: setup.step.title
        message: setup.step.message
        dots: CodeDots {
            objectName: "pin-setup-dots"
            count: setup.entry.digitCount
            errorGeneration: setup.entry.errorGeneration
        }
        notice: FocusScope {
            id: noticeBlock
            implicitWidth: Math.max(noticeLine.implicitWidth, setup.weakWarning ? choices.implicitWidth : 0)
            implicitHeight: noticeLine.visible ? noticeLine.implicitHeight + (choices.visible ? 12 + choices.height : 0)
                                               : 0
            NoticeLine {
                id: noticeLine
                objectName: "pin-setup-notice"
                width: Math.min(noticeLine.implicitWidth, noticeBlock.width)
                anchors.horizontalCenter: parent.horizontalCenter
                text: setup.noticeText
                icon: setup.noticeIcon
                busy: setup.noticeBusy
            }
            Row {
                id: choices
                objectName: "pin-setup-choices"
                visible: setup.weakWarning
                anchors.horizontalCenter: parent.horizontalCenter
                y: noticeLine.implicitHeight + 12
                spacing: 12
                SecondaryPillButton {
                    id: chooseAnother
                    objectName: "pin-setup-choose-another"
                    label: setup.chooseAnotherLabel
                    icon: "refresh"
                    action: () => setup.chooseAnother()
                }
                PrimaryPillButton {
                    objectName: "pin-setup-keep"
                    label: setup.keepItLabel
                    icon: "check"
                    action: () => setup.keepIt()
                }
            }
        }
        keypad: NumericKeypad {
            id: keypad
            objectName: "pin-setup-keypad"
            digitsEnabled: setup.entry.digitsEnabled
            busy: setup.saving
            append: digit => setup.entry.typeDigit(digit)
            remove: () => setup.entry.removeDigit()
            cancel: () => setup.cancel()
        }
    }
}
