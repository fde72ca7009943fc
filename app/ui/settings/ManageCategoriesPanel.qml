pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The categories screen's side panel (from 840 wide): the current category
// with its count, chips and a hint, then the section's counts and how to
// act on a row with the input in use.
Column {
    id: panel
    property categoryPanelView view
    property bool tv: false
    property bool moving: false
    spacing: 16

    SettingsCard {
        width: parent.width
        Column {
            width: parent.width
            spacing: 10
            IconTile {
                objectName: "categories-panel-icon"
                // At the start edge (a column leaves its items at x = 0).
                anchors.left: parent.left
                icon: panel.view.icon !== "" ? panel.view.icon : "category"
                color: panel.moving ? Theme.primary : Theme.toneColor(Theme.Accent)
                diameter: 64
                filled: panel.moving
            }
            // A provider's name, laid out by its first strong letter.
            Text {
                objectName: "categories-panel-name"
                width: parent.width
                text: panel.view.look.displayName
                textFormat: Text.PlainText
                font: Theme.titleLargeStyle.font
                color: Theme.titleLargeStyle.color
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 3
                horizontalAlignment: Text.AlignLeft
            }
            KitText {
                objectName: "categories-panel-count"
                width: parent.width
                content: panel.view.look.countText
                style: Theme.captionStyle
                horizontalAlignment: Text.AlignLeft
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: panel.view.look.chips
                    StatusPill {
                        required property categoryChip modelData
                        objectName: "categories-panel-chip-" + modelData.key
                        label: modelData.label
                        icon: modelData.icon
                        color: modelData.color
                    }
                }
            }
            KitText {
                objectName: "categories-panel-hint"
                width: parent.width
                content: panel.view.hint
                style: Theme.mutedBodyStyle
                maximumLineCount: 4
                horizontalAlignment: Text.AlignLeft
            }
        }
    }
    SettingsCard {
        width: parent.width
        Column {
            width: parent.width
            spacing: 12
            KitText {
                objectName: "categories-panel-counts"
                width: parent.width
                content: panel.view.counts
                style: Theme.labelStyle
                horizontalAlignment: Text.AlignLeft
            }
            OpenHint {
                objectName: "categories-panel-hints"
                width: parent.width
                mode: panel.tv ? Theme.Remote : Theme.Touch
                openLabel: panel.view.openLabel
                optionsLabel: panel.view.moveLabel
                showOptions: panel.tv && !panel.moving
                backLabel: panel.view.backLabel
                showBack: panel.tv
            }
        }
    }
}
