import QtQuick
import Torvel

// The playing channel's line under the player's title: its number pill, 4
// above; with a programme on air its start time and title, the next one's
// below in a smaller, dimmer line, and the programme's bar, 288 by 4, filled
// from the start edge in the accent colour. Without a programme on air only
// the pill (or nothing).
Column {
    id: line
    // The page lets the model go with the piece; a view may outlive it by a moment.
    required property PlayerNowNextModel model
    readonly property bool hasNow: line.model ? line.model.hasNow : false
    spacing: 4

    // Each line starts at the start edge (anchors follow the reading direction).
    ChannelNumberPill {
        anchors.left: parent.left
        visible: line.model ? line.model.hasNumber : false
        number: line.model ? line.model.numberText : ""
    }
    // The time and the title are texts of their own with a gap between
    // them: a title that reads the other way, or ends in a number, never
    // runs into the time.
    Row {
        objectName: "player-now-line"
        anchors.left: parent.left
        visible: line.hasNow
        width: Math.min(implicitWidth, line.width)
        spacing: 8
        KitText {
            id: nowStart
            objectName: "player-now-start"
            // Read again with each change of the model (the clock's form among them).
            content: line.hasNow && line.model.hasNow ? line.model.nowStart(L10n.texts) : ""
            style: Theme.labelStyle
            color: Theme.liveOverlayInk
            maximumLineCount: 1
        }
        KitText {
            objectName: "player-now-title"
            width: Math.max(0, Math.min(implicitWidth, line.width - nowStart.width - parent.spacing))
            content: line.hasNow ? line.model.nowTitle : ""
            style: Theme.bodyStyle
            color: Theme.liveOverlayInk
            maximumLineCount: 1
        }
    }
    Row {
        objectName: "player-next-line"
        anchors.left: parent.left
        visible: line.hasNow && line.model.hasNext
        width: Math.min(implicitWidth, line.width)
        spacing: 8
        KitText {
            id: nextStart
            objectName: "player-next-start"
            content: visible && line.model && line.model.hasNext ? line.model.nextStart(L10n.texts) : ""
            // The caption's size at weight 600.
            style: Theme.onSurfaceStyle(Qt.font({
                                                    "family": Theme.captionStyle.font.family,
                                                    "pixelSize": Theme.captionStyle.font.pixelSize,
                                                    "weight": Font.DemiBold
                                                }))
            color: Theme.liveOverlayMutedInk
            maximumLineCount: 1
        }
        KitText {
            objectName: "player-next-title"
            width: Math.max(0, Math.min(implicitWidth, line.width - nextStart.width - parent.spacing))
            content: visible && line.model ? line.model.nextTitle : ""
            style: Theme.captionStyle
            color: Theme.liveOverlayMutedInk
            maximumLineCount: 1
        }
    }
    Rectangle {
        objectName: "player-now-bar"
        anchors.left: parent.left
        visible: line.hasNow
        width: 288
        height: 4
        radius: 2
        color: Theme.liveOverlayDivider
        Rectangle {
            objectName: "player-now-bar-fill"
            anchors.left: parent.left
            width: parent.width * (line.model ? line.model.progress : 0)
            height: parent.height
            radius: 2
            color: Theme.accent
        }
    }
}
