import QtQuick
import Torvel

// A card of the parental settings: the kit's settings row with its icon
// badge, title and text, ending with a switch showing `switchOn` when
// `hasSwitch`, else a chevron. The danger form draws the badge and the
// title in the error colour.
SettingsNavRow {
    id: card
    property string text: ""
    property bool danger: false
    property bool hasSwitch: false
    property bool switchOn: false

    subtitle: card.text
    tint: card.danger ? Theme.error : Theme.primary
    titleColor: card.danger ? Theme.error : Theme.titleStyle.color
    trailingItem: card.hasSwitch ? cardSwitch : null

    SettingsSwitch {
        id: cardSwitch
        objectName: card.objectName !== "" ? card.objectName + "-switch" : ""
        visible: card.hasSwitch
        checked: card.switchOn
    }
}
