import QtQuick
import Torvel

// A text field between two buttons, with a button under it; it records the
// keys that reach the form past its controls.
Rectangle {
    id: form
    objectName: "field-form"
    color: Theme.surface
    property int lastPressed: 0
    property int lastReleased: 0
    property alias field: field
    Keys.onPressed: event => form.lastPressed = event.key
    Keys.onReleased: event => form.lastReleased = event.key

    FocusSurface {
        objectName: "field-left"
        x: 40
        y: 40
        width: 160
        height: 56
        activate: () => {}
    }
    Rectangle {
        x: 240
        y: 40
        width: 420
        height: 56
        radius: 12
        color: Theme.surfaceContainerLowest
        border.color: field.field.activeFocus ? "#3D6BFF" : Theme.outline
        border.width: field.field.activeFocus ? 2 : 1
        TvTextField {
            id: field
            objectName: "field-text"
            anchors.fill: parent
            anchors.margins: 4
            text: "abcdef"
        }
    }
    FocusSurface {
        objectName: "field-right"
        x: 700
        y: 40
        width: 160
        height: 56
        activate: () => {}
    }
    FocusSurface {
        objectName: "field-below"
        x: 240
        y: 140
        width: 420
        height: 56
        activate: () => {}
    }
}
