import QtQuick
import Torvel

// The playing channel's number over the video: a pill in #0E0A18 at 72 %
// with a border of the accent at 60 %, the number in the accent colour.
Rectangle {
    id: pill
    // The number as plain digits in a left-to-right isolate.
    property string number: ""

    objectName: "live-channel-number"
    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: Theme.liveOverlayFill
    border.width: 1
    border.color: Theme.liveOverlayAccentBorder

    KitText {
        id: label
        objectName: "live-channel-number-text"
        anchors.centerIn: parent
        content: pill.number
        style: Theme.labelStyle
        color: Theme.accent
        maximumLineCount: 1
    }
}
