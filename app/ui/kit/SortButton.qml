import QtQuick.Controls.Basic
import Torvel

// The order of a catalog list: "Sort: " and the current order's label (the
// label alone when compact, the full text as its tooltip). Enabled exactly
// when there are choices; it opens the sort menu and hands the order chosen
// to `changed` (also the current one). Never the initial focus.
SecondaryPillButton {
    id: button
    // Orders as their stored texts ("az").
    property string current: "defaultOrder"
    property var choices: []
    property var changed: null
    property bool compact: false

    icon: "sort"
    label: Kit.sortButtonText(L10n.texts, button.current, button.compact)
    action: button.choices.length > 0 ? () => opener.open() : null
    autofocus: false

    ToolTip.visible: button.compact && button.hovered
    ToolTip.text: Kit.sortButtonText(L10n.texts, button.current, false)

    SortMenuOpener {
        id: opener
        current: button.current
        choices: button.choices
        onChosen: sort => {
            if (button.changed)
                button.changed(sort);
        }
    }
}
