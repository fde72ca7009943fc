import QtQuick
import Torvel

// One episode of the episodes panel: the thumbnail (the episode's image, the
// series cover, else initials) with its progress bar, then the equalizer
// for the playing episode, the label, the check for a watched one, the
// title and the length.
FocusCell {
    id: item
    required property string key
    required property string label
    required property string title
    required property int seconds
    required property bool isCurrent
    required property bool watched
    required property real fraction
    required property string image
    required property string placeholder
    property EpisodesPanelModel owner: null
    readonly property string durationText: item.owner ? item.owner.durationText(L10n.texts, item.seconds) : ""

    objectName: "series-panel-episode-" + item.key
    radius: 12
    fill: Theme.withAlpha(Theme.playerOnOverlay, item.isCurrent || item.cellFocused ? 0.18 : 0.06)
    Accessible.role: Accessible.Button
    Accessible.name: item.label + (item.title !== "" ? " " + item.title : "")

    Item {
        id: thumb
        objectName: item.objectName + "-thumb"
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 112
        height: 112 * 9 / 16
        clip: true

        InitialsPlaceholder {
            anchors.fill: parent
            visible: !picture.loaded
            name: item.placeholder
            kindIcon: "liveTv"
            compact: true
            radius: 8
        }
        ArtworkImage {
            id: picture
            anchors.fill: parent
            url: item.image
            playlistId: item.owner ? item.owner.playlistId : 0
            fit: Image.PreserveAspectCrop
            decodeWidth: 224
            reduceMotion: Theme.reduceMotion
            radius: 8
        }
        PanelProgressBar {
            objectName: item.objectName + "-bar"
            visible: item.fraction >= 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            fraction: item.fraction
            watched: item.watched
        }
    }

    Column {
        id: text
        anchors.left: thumb.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        // As wide as the column, so that it starts at the reading start.
        Row {
            width: text.width
            spacing: 4
            KitIcon {
                objectName: item.objectName + "-playing"
                visible: item.isCurrent
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: "equalizer"
                color: Theme.accent
            }
            KitText {
                objectName: item.objectName + "-label"
                anchors.verticalCenter: parent.verticalCenter
                content: item.label
                style: Theme.labelStyle
                color: Theme.accent
                maximumLineCount: 1
            }
            KitIcon {
                objectName: item.objectName + "-watched"
                visible: item.watched
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: "checkCircle"
                color: Theme.accent
            }
        }
        KitText {
            objectName: item.objectName + "-title"
            visible: item.title !== ""
            width: text.width
            content: item.title
            style: Theme.bodyStyle
            color: Theme.playerOnOverlay
            maximumLineCount: 2
        }
        KitText {
            objectName: item.objectName + "-duration"
            visible: item.durationText !== ""
            width: text.width
            content: item.durationText
            style: Theme.captionStyle
            color: Theme.withAlpha(Theme.playerOnOverlay, 0.72)
            maximumLineCount: 2
        }
    }
}
