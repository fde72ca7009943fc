import QtQuick
import Torvel

// A box a screen reserves for the playing picture: black with rounded
// corners; the player host moves the video view into it. The corners are
// painted over the picture in the colour around the box (no mask), and a
// double tap opens the player page.
Item {
    id: slot
    property color surroundColor: Theme.surface
    readonly property real borderRadius: 16

    Rectangle {
        anchors.fill: parent
        color: Theme.playerVideoBackground
        radius: slot.borderRadius
    }

    VideoSlotReporter {
        id: reporter
        objectName: "torvel-preview-slot"
        anchors.fill: parent
        borderRadius: slot.borderRadius
    }

    KitText {
        objectName: "torvel-preview-failure"
        anchors.centerIn: parent
        width: parent.width - 2 * slot.borderRadius
        visible: reporter.playbackFailed
        content: reporter.playbackFailed ? reporter.failureText(L10n.texts) : ""
        style: Theme.bodyStyle
        color: Theme.playerOnOverlay
        horizontalAlignment: Text.AlignHCenter
        maximumLineCount: 4
    }

    // A frame in the surrounding colour whose inner edge is the rounded box.
    Item {
        anchors.fill: parent
        clip: true
        Rectangle {
            x: -slot.borderRadius
            y: -slot.borderRadius
            width: parent.width + 2 * slot.borderRadius
            height: parent.height + 2 * slot.borderRadius
            radius: 2 * slot.borderRadius
            color: "transparent"
            border.width: slot.borderRadius
            border.color: slot.surroundColor
        }
    }

    TapHandler {
        onDoubleTapped: reporter.openPlayer()
    }
}
