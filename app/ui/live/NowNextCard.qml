import QtQuick
import Torvel

// One programme of the wide preview pane: caption, title (two lines), time
// range, then the progress and the remark when given, each from the start
// edge whatever the direction of its own letters.
Item {
    id: card
    property string caption
    property string title
    property string timeRange
    property var progress: undefined
    property string remark: ""
    implicitHeight: column.implicitHeight + 24 + 8

    ShadowBox {
        anchors.fill: box
        token: "cardShadow"
        radius: 16
    }
    Rectangle {
        id: box
        width: parent.width
        height: parent.height - 8
        radius: 16
        color: Theme.surfaceContainerLow
    }
    Column {
        id: column
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 4
        KitText {
            objectName: card.objectName + "-caption"
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            content: card.caption
            style: Theme.tagStyle
            color: Theme.primary
            maximumLineCount: 1
        }
        KitText {
            objectName: card.objectName + "-title"
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            content: card.title
            style: Theme.titleSmallStyle
            maximumLineCount: 2
        }
        KitText {
            objectName: card.objectName + "-time"
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            content: card.timeRange
            style: Theme.captionStyle
            maximumLineCount: 1
        }
        Item {
            visible: card.progress !== undefined && card.progress > 0
            width: 1
            height: 4
        }
        ProgressStrip {
            objectName: card.objectName + "-progress"
            width: parent.width
            fraction: card.progress
        }
        KitText {
            objectName: card.objectName + "-remark"
            visible: card.remark !== ""
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            content: card.remark
            style: Theme.captionStyle
            maximumLineCount: 1
        }
    }
}
