pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The approval dialog's content (inside the screen's DialogFrame): the kind
// chip, the title, the name, the detail rows, the duplicate box, the line
// pointing to the backup screens, the phone's address, the countdown bar
// and its text, and the buttons at the reading end. The confirm button has
// the focus; without one, Reject has it.
FocusScope {
    id: content
    property PairingRequestDialogModel model: null
    width: parent ? parent.width : 0
    implicitHeight: column.implicitHeight
    focus: true

    Column {
        id: column
        width: parent.width
        // A column places its items at the left: the narrow ones are
        // anchored to the start edge, which mirrors from right to left.
        PairingKindChip {
            objectName: "pairing-confirm-kind"
            anchors.left: parent.left
            label: content.model ? content.model.kindLabel : ""
            icon: content.model ? content.model.kindIcon : ""
        }
        Item {
            width: 1
            height: 12
        }
        KitText {
            objectName: "pairing-confirm-title"
            width: parent.width
            content: content.model ? content.model.title : ""
            maximumLineCount: 3
            style: Theme.titleLargeStyle
            Accessible.role: Accessible.Heading
        }
        Item {
            width: 1
            height: 4
            visible: nameText.visible
        }
        KitText {
            id: nameText
            objectName: "pairing-confirm-name"
            visible: content.model !== null && content.model.name !== ""
            width: parent.width
            content: content.model ? content.model.name : ""
            maximumLineCount: 4
            horizontalAlignment: Text.AlignLeft
            style: Theme.bodyStyle
        }
        Item {
            width: 1
            height: 16
        }
        Repeater {
            model: content.model ? content.model.rows : []
            Row {
                id: rowItem
                required property pairingSummaryRow modelData
                required property int index
                objectName: "pairing-confirm-row-" + rowItem.index
                width: column.width
                height: Math.max(rowLabel.implicitHeight, rowValue.implicitHeight) + 8
                spacing: 12
                KitText {
                    id: rowLabel
                    width: (rowItem.width - 12) * 2 / 5
                    // At the start of the column in either direction,
                    // whatever the text's own direction (addresses stay
                    // left to right in Arabic).
                    horizontalAlignment: Text.AlignLeft
                    content: rowItem.modelData.label
                    maximumLineCount: 2
                    style: Theme.mutedBodyStyle
                }
                KitText {
                    id: rowValue
                    objectName: "pairing-confirm-value-" + rowItem.index
                    width: (rowItem.width - 12) * 3 / 5
                    horizontalAlignment: Text.AlignLeft
                    content: rowItem.modelData.value
                    maximumLineCount: 3
                    style: Theme.bodyStyle
                    font.weight: Font.DemiBold
                }
            }
        }
        Item {
            width: 1
            height: 4
            visible: duplicateBox.visible
        }
        Rectangle {
            id: duplicateBox
            objectName: "pairing-confirm-duplicate"
            visible: content.model !== null && content.model.duplicateText !== ""
            width: parent.width
            height: duplicateText.implicitHeight + 24
            radius: 12
            color: Theme.withAlpha(Theme.blue, 0.12)
            KitIcon {
                id: syncIcon
                x: content.LayoutMirroring.enabled ? parent.width - width - 12 : 12
                y: 12
                width: 20
                height: 20
                name: "sync"
                color: Theme.blue
            }
            KitText {
                id: duplicateText
                x: content.LayoutMirroring.enabled ? 12 : 40
                y: 12
                width: parent.width - 52
                content: content.model ? content.model.duplicateText : ""
                maximumLineCount: 4
                style: Theme.bodyStyle
            }
        }
        Item {
            width: 1
            height: 4
            visible: noteText.visible
        }
        KitText {
            id: noteText
            objectName: "pairing-confirm-note"
            visible: content.model !== null && content.model.backupNote !== ""
            width: parent.width
            content: content.model ? content.model.backupNote : ""
            maximumLineCount: 5
            style: Theme.mutedBodyStyle
        }
        Item {
            width: 1
            height: 12
        }
        Row {
            objectName: "pairing-confirm-from"
            anchors.left: parent.left
            spacing: 4
            KitIcon {
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
                name: "phone"
                color: Theme.onSurfaceVariant
            }
            KitText {
                objectName: "pairing-confirm-peer"
                content: content.model ? content.model.fromPhone : ""
                style: Theme.captionStyle
            }
        }
        Item {
            width: 1
            height: 16
        }
        PairingProgressBar {
            objectName: "pairing-confirm-bar"
            width: parent.width
            value: content.model ? content.model.fraction : 0
            warm: content.model ? content.model.urgent : false
        }
        Item {
            width: 1
            height: 4
        }
        KitText {
            objectName: "pairing-confirm-countdown"
            anchors.left: parent.left
            content: content.model ? content.model.countdown : ""
            style: Theme.captionStyle
        }
        Item {
            width: 1
            height: 24
        }
        // Room around the buttons for their focus ring: the dialog's
        // scroll area clips at its edge.
        Item {
            width: parent.width
            height: buttons.height + 12
            Row {
                id: buttons
                y: 6
                anchors.right: parent.right
                anchors.rightMargin: 6
                spacing: 12
                SecondaryPillButton {
                    objectName: "pairing-confirm-reject"
                    label: content.model ? content.model.rejectLabel : ""
                    icon: "close"
                    autofocus: content.model !== null && content.model.confirmLabel === ""
                    action: () => content.model.reject()
                }
                PrimaryPillButton {
                    objectName: "pairing-confirm-add"
                    visible: content.model !== null && content.model.confirmLabel !== ""
                    label: content.model ? content.model.confirmLabel : ""
                    icon: content.model ? content.model.confirmIcon : ""
                    autofocus: visible
                    action: () => content.model.add()
                }
            }
        }
    }
}
