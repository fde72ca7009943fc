pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The picker of a choice setting as the dialog host draws it: a card with
// the title and a scrolling column of option tiles (dialogChoiceRow values).
// The checked tile has the primary tint, a primary border and a check in a
// coral-to-pink circle, and takes the initial focus; with no checked tile
// nothing is focused until the first arrow. Activating a tile calls
// `choose(index)`.
FocusScope {
    id: dialog
    objectName: "choice-dialog"
    property string title: ""
    property var rows: []
    property int initialIndex: -1
    property var choose: null
    // The most the card may take (the window less the dialog's margins);
    // the options scroll inside it.
    property real maxHeight: (dialog.Window.height > 0 ? dialog.Window.height : 648) - 48
    readonly property real listMaxHeight: Math.max(48, dialog.maxHeight - 2 * card.padding - heading.height - column.spacing)

    focus: true
    implicitHeight: column.implicitHeight + 2 * card.padding

    SettingsCard {
        id: card
        anchors.fill: parent
        padding: 20
        Column {
            id: column
            width: card.width - 2 * card.padding
            spacing: 16
            KitText {
                id: heading
                objectName: "choice-dialog-title"
                width: parent.width
                content: dialog.title
                style: Theme.titleLargeStyle
                maximumLineCount: 3
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
            // The tiles stand 4 in from the title's edges; the scroller
            // reaches into the card's padding by the room a focused tile
            // needs, so no ring is cut.
            Flickable {
                id: scroller
                objectName: "choice-dialog-options"
                // The side margin of a list about as wide as the tiles and
                // their room.
                readonly property real ringRoom: Theme.focusedRowInset(column.width + 16, 0)
                x: 4 - scroller.ringRoom
                width: parent.width + 2 * (scroller.ringRoom - 4)
                height: Math.min(options.height + 2 * scroller.ringRoom, dialog.listMaxHeight)
                contentHeight: options.height + 2 * scroller.ringRoom
                contentWidth: width
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: options
                    x: scroller.ringRoom
                    y: scroller.ringRoom
                    width: scroller.width - 2 * scroller.ringRoom
                    spacing: 8
                    Repeater {
                        model: dialog.rows
                        delegate: FocusSurface {
                            id: tile
                            required property dialogChoiceRow modelData
                            required property int index
                            readonly property bool checked: tile.modelData.checked
                            objectName: "choice-dialog-option-" + tile.index
                            width: options.width
                            height: Math.max(48, texts.implicitHeight + 20)
                            radius: 16
                            fill: tile.checked ? Theme.withAlpha(Theme.primary, 0.12) : Theme.surfaceContainerLow
                            focus: tile.index === dialog.initialIndex
                            activate: () => {
                                if (dialog.choose)
                                    dialog.choose(tile.index);
                            }
                            Accessible.role: Accessible.RadioButton
                            Accessible.name: tile.modelData.label
                            Accessible.checked: tile.checked
                            Accessible.checkable: true

                            Rectangle {
                                anchors.fill: parent
                                radius: tile.radius
                                color: "transparent"
                                border.width: 1
                                border.color: tile.checked ? Theme.primary : Theme.outline
                            }
                            Item {
                                id: mark
                                objectName: tile.objectName + "-check"
                                anchors.left: parent.left
                                anchors.leftMargin: 14
                                anchors.verticalCenter: parent.verticalCenter
                                width: 24
                                height: 24
                                GradientFill {
                                    anchors.fill: parent
                                    visible: tile.checked
                                    radius: 12
                                    gradient: Theme.brandStripGradient
                                    mirrored: mark.LayoutMirroring.enabled
                                }
                                KitIcon {
                                    anchors.centerIn: parent
                                    visible: tile.checked
                                    width: 16
                                    height: 16
                                    name: "check"
                                    color: Theme.onPrimary
                                }
                                Rectangle {
                                    anchors.fill: parent
                                    visible: !tile.checked
                                    radius: 12
                                    color: "transparent"
                                    border.width: 2
                                    border.color: Theme.outline
                                }
                            }
                            Column {
                                id: texts
                                anchors.left: mark.right
                                anchors.leftMargin: 12
                                anchors.right: parent.right
                                anchors.rightMargin: 14
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                KitText {
                                    objectName: tile.objectName + "-label"
                                    width: parent.width
                                    content: tile.modelData.label
                                    style: Theme.titleStyle
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    horizontalAlignment: Text.AlignLeft
                                }
                                KitText {
                                    objectName: tile.objectName + "-subtitle"
                                    width: parent.width
                                    visible: tile.modelData.subtitle !== ""
                                    content: tile.modelData.subtitle
                                    style: Theme.captionStyle
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    horizontalAlignment: Text.AlignLeft
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
