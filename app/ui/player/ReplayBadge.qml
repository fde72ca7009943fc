import QtQuick
import Torvel

// A replay's caption under the player's title: an accent pill with the
// history icon and "Replay · " with the programme's times, then the
// channel's name, beside it when both fit (8 apart) and below it otherwise
// (4 apart).
Item {
    id: badge
    // The page lets the model go with the piece; a view may outlive it by a moment.
    required property ReplayCaption model
    readonly property color accent: Theme.accent
    // The pill's own width: the icon, 4, the text and 10 on either side.
    readonly property real pillWidth: 16 + 4 + times.implicitWidth + 20
    readonly property bool oneLine: pillWidth + 8 + channel.implicitWidth <= width

    implicitWidth: pillWidth + 8 + channel.implicitWidth
    implicitHeight: oneLine ? Math.max(pill.height, channel.height) : pill.height + 4 + channel.height

    Rectangle {
        id: pill
        objectName: "replay-caption-pill"
        width: Math.min(badge.pillWidth, badge.width)
        height: pillRow.implicitHeight + 8
        anchors.left: parent.left
        y: badge.oneLine ? (badge.height - height) / 2 : 0
        radius: height / 2
        color: Theme.withAlpha(badge.accent, 0.24)

        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 4
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: "history"
                color: badge.accent
            }
            KitText {
                id: times
                objectName: "replay-caption-times"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, pill.width - 40)
                content: badge.model ? badge.model.replayText(L10n.texts) : ""
                style: Theme.tagStyle
                color: badge.accent
                maximumLineCount: 1
            }
        }
    }
    KitText {
        id: channel
        objectName: "replay-caption-channel"
        width: Math.min(implicitWidth, badge.oneLine ? badge.width - pill.width - 8 : badge.width)
        anchors.left: badge.oneLine ? pill.right : parent.left
        anchors.leftMargin: badge.oneLine ? 8 : 0
        y: badge.oneLine ? (badge.height - height) / 2 : pill.height + 4
        content: badge.model ? badge.model.channelName : ""
        style: Theme.captionStyle
        color: Theme.playerOnOverlay
        maximumLineCount: 1
    }
}
