import QtQuick
import Torvel

// One episode: the thumbnail at 16:9 (the episode's image, else the series'
// cover, else initials) with the watched badge and bar or the progress
// strip; beside it the number, the title, the length and the watched mark,
// then the plot. The owner (a list cell or a pressable surface) carries the
// focus and the action; `focused` shows the glow.
Rectangle {
    id: card
    property string number
    property string title
    property string duration
    property bool watched: false
    property real fraction: -1
    property string image
    property string placeholder
    property string plot
    property int plotLines: 2
    property string watchedLabel
    property int playlistId: 0
    property real thumbnailWidth: 176
    property bool focused: false

    radius: 16
    color: Theme.surfaceContainerLowest
    implicitHeight: Math.max(thumb.height, info.implicitHeight) + 28

    ShadowBox {
        anchors.fill: parent
        visible: card.focused
        token: "cardShadow"
        radius: 16
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.surfaceContainerLowest
    }

    Item {
        id: thumb
        objectName: card.objectName !== "" ? card.objectName + "-thumb" : ""
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: card.thumbnailWidth
        height: card.thumbnailWidth * 9 / 16

        Rectangle {
            id: thumbFrame
            anchors.fill: parent
            radius: 12
            color: Theme.surfaceContainerHigh
            clip: true
            InitialsPlaceholder {
                anchors.fill: parent
                visible: !art.loaded
                name: card.placeholder
                kindIcon: "liveTv"
                compact: true
                radius: 12
            }
            ArtworkImage {
                id: art
                anchors.fill: parent
                url: card.image
                playlistId: card.playlistId
                fit: Image.PreserveAspectCrop
                decodeWidth: card.thumbnailWidth * 2
                reduceMotion: Theme.reduceMotion
                radius: 12
            }
            Rectangle {
                objectName: card.objectName !== "" ? card.objectName + "-watched-bar" : ""
                visible: card.watched
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 4
                color: Theme.green
            }
        }
        Rectangle {
            objectName: card.objectName !== "" ? card.objectName + "-badge" : ""
            visible: card.watched
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 4
            width: 28
            height: 28
            radius: 14
            color: Theme.green
            KitIcon {
                anchors.centerIn: parent
                width: 18
                height: 18
                name: "check"
                color: Theme.ink
            }
        }
        ProgressStrip {
            objectName: card.objectName !== "" ? card.objectName + "-progress" : ""
            visible: !card.watched && card.fraction >= 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 4
            fraction: card.fraction
        }
    }

    Column {
        id: info
        anchors.left: thumb.right
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Row {
            width: info.width
            spacing: 8
            KitText {
                id: numberText
                objectName: card.objectName !== "" ? card.objectName + "-number" : ""
                visible: card.number !== ""
                anchors.top: parent.top
                content: card.number
                style: Theme.labelBoldStyle
                color: Theme.primary
                maximumLineCount: 1
            }
            KitText {
                objectName: card.objectName !== "" ? card.objectName + "-title" : ""
                width: info.width - (numberText.visible ? numberText.implicitWidth + 8 : 0)
                content: card.title
                style: Theme.titleSmallStyle
                maximumLineCount: 2
            }
        }
        Row {
            visible: card.duration !== "" || card.watched
            spacing: 6
            KitIcon {
                visible: card.duration !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: "clock"
                color: Theme.onSurfaceVariant
            }
            KitText {
                objectName: card.objectName !== "" ? card.objectName + "-duration" : ""
                visible: card.duration !== ""
                anchors.verticalCenter: parent.verticalCenter
                content: card.duration
                style: Theme.captionStyle
                maximumLineCount: 1
            }
            Item {
                visible: card.duration !== "" && card.watched
                width: 6
                height: 1
            }
            KitIcon {
                visible: card.watched
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: "checkCircle"
                color: Theme.green
            }
            KitText {
                objectName: card.objectName !== "" ? card.objectName + "-watched" : ""
                visible: card.watched
                anchors.verticalCenter: parent.verticalCenter
                content: card.watchedLabel
                style: Theme.labelBoldStyle
                color: Theme.green
                maximumLineCount: 1
            }
        }
        KitText {
            objectName: card.objectName !== "" ? card.objectName + "-plot" : ""
            visible: card.plot !== ""
            width: info.width
            content: card.plot
            style: Theme.captionStyle
            maximumLineCount: card.plotLines
        }
    }
}
