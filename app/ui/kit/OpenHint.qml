pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// How to open (and, when asked, reach options of and leave) the items of a
// screen, worded for the input in use: remote, touch or mouse (touch reads
// as mouse on a desktop, and mouse as remote while the user works with
// keys). Given labels replace the defaults of every mode.
Flow {
    id: openHint
    property int mode: Theme.Remote
    property var openLabel: undefined
    property var optionsLabel: undefined
    property var backLabel: undefined
    property bool showOptions: false
    property bool showBack: false
    readonly property bool keysLead: UiServices.keys ? UiServices.keys.keysLead : false
    readonly property var items: Kit.openHintItems(L10n.texts, Theme.effectiveHintMode(openHint.mode, openHint.keysLead),
                                                   openHint.openLabel, openHint.optionsLabel, openHint.backLabel,
                                                   openHint.showOptions, openHint.showBack)

    spacing: 24

    Repeater {
        model: openHint.items
        HintItem {
            required property hintItem modelData
            objectName: openHint.objectName !== "" ? openHint.objectName + "-" + modelData.key : ""
            keyCap: modelData.keyCap
            icon: modelData.icon
            label: modelData.label
            maximumWidth: openHint.width
        }
    }
}
