import QtQuick
import Torvel

// A card of the parental settings: the kit's settings row with its icon
// badge, title and text, ending with `trailing` (a chevron when none). The
// danger form draws the badge and the title in the error colour.
SettingsNavRow {
    id: card
    property string text: ""
    property bool danger: false

    subtitle: card.text
    tint: card.danger ? Theme.error : Theme.primary
    titleColor: card.danger ? Theme.error : Theme.titleStyle.color
}
