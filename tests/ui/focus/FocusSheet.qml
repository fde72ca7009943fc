import QtQuick
import Torvel

// Focus surfaces in their states (focused, hovered, disabled, resting, shown
// focused by an owner) and an activate card; each has a start-edge mark, so
// that mirroring shows. Actions count into the sheet.
Rectangle {
    id: sheet
    objectName: "focus-sheet"
    color: Theme.surface

    property var labels: ["Focused", "Hovered", "Disabled", "Resting", "Shown focused", "Card"]
    property string title: "Focus surfaces"
    property var activated: []
    property int longPresses: 0
    property int cardTaps: 0

    function record(key) {
        sheet.activated = sheet.activated.concat([key])
    }

    component Mark: Rectangle {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 14
        width: 6
        radius: 3
        color: Theme.coral
    }
    component Caption: Text {
        anchors.centerIn: parent
        textFormat: Text.PlainText
        font: Theme.labelBoldStyle.font
        color: Theme.onSurface
    }

    Text {
        objectName: "focus-sheet-title"
        anchors.left: parent.left
        anchors.leftMargin: 48
        y: 40
        text: sheet.title
        textFormat: Text.PlainText
        font: Theme.titleStyle.font
        color: Theme.onSurface
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 48
        y: 140
        spacing: 28

        FocusSurface {
            objectName: "focus-focused"
            width: 170
            height: 110
            activate: () => sheet.record("focus-focused")
            longPress: () => sheet.longPresses++
            Mark {}
            Caption { text: sheet.labels[0] }
        }
        FocusSurface {
            objectName: "focus-hovered"
            width: 170
            height: 110
            activate: () => sheet.record("focus-hovered")
            Mark {}
            Caption { text: sheet.labels[1] }
        }
        FocusSurface {
            objectName: "focus-disabled"
            width: 170
            height: 110
            enabled: false
            activate: () => sheet.record("focus-disabled")
            Mark {}
            Caption { text: sheet.labels[2] }
        }
        FocusSurface {
            objectName: "focus-resting"
            width: 170
            height: 110
            activate: () => sheet.record("focus-resting")
            Mark {}
            Caption { text: sheet.labels[3] }
        }
        FocusSurface {
            objectName: "focus-shown"
            width: 170
            height: 110
            focused: true
            Mark {}
            Caption { text: sheet.labels[4] }
        }
        ActivateCard {
            id: card
            objectName: "focus-card"
            width: 170
            height: 110
            semanticLabel: sheet.labels[5]
            onTapped: sheet.cardTaps++
            Mark {}
            Caption {
                text: sheet.labels[5]
                color: card.focused ? Theme.primary : Theme.onSurface
            }
        }
    }

    // Without actions: not interactive, yet it takes the focus.
    FocusSurface {
        objectName: "focus-plain"
        anchors.left: parent.left
        anchors.leftMargin: 48
        y: 320
        width: 170
        height: 110
        Mark {}
    }
}
