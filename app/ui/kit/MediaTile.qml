import QtQuick
import QtQuick.Window
import Torvel

// The row-shaped tile of a channel or item: square artwork, an optional
// channel number badge, the title, an optional subtitle and a favorite mark.
FocusSurface {
    id: tile
    property string title
    property var number: undefined
    property string artworkUrl: ""
    property int playlistId: 0
    property string subtitle: ""
    property bool favorite: false
    property var activateAction: null
    property var longPressAction: null

    readonly property string numberText: Kit.channelNumberText(tile.number)

    activate: tile.activateAction
    longPress: tile.longPressAction
    radius: 12
    shadowToken: tile.showFocused ? "cardShadow" : "raisedShadow"
    implicitWidth: 320
    implicitHeight: Math.max(72, Math.max(56, column.implicitHeight) + 16)

    Accessible.role: Accessible.Button
    Accessible.name: tile.title

    Row {
        id: row
        x: 8
        y: 8
        width: tile.width - 16
        height: tile.height - 16
        spacing: 12

        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 56
            height: 56
            InitialsPlaceholder {
                anchors.fill: parent
                visible: !art.loaded
                name: tile.title
                kindIcon: "liveTv"
                compact: true
                radius: 12
            }
            ArtworkImage {
                id: art
                objectName: tile.objectName !== "" ? tile.objectName + "-art" : ""
                anchors.fill: parent
                url: tile.artworkUrl
                playlistId: tile.playlistId
                fit: Image.PreserveAspectFit
                // Decoded at the width it is drawn at, not the picture's own.
                decodeWidth: Math.max(1, Math.round(Screen.devicePixelRatio * art.width))
                reduceMotion: Theme.reduceMotion
            }
        }
        Column {
            id: column
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 56 - 12 - (tile.favorite ? 28 : 0)
            spacing: 4
            Row {
                id: firstLine
                width: column.width
                spacing: tile.numberText !== "" ? 8 : 0
                Rectangle {
                    objectName: tile.objectName !== "" ? tile.objectName + "-number" : ""
                    visible: tile.numberText !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    width: visible ? Math.min(numberLabel.implicitWidth + 12, Kit.numberBadgeMaxWidth(column.width)) : 0
                    height: numberLabel.implicitHeight + 2
                    radius: 8
                    color: Theme.secondaryContainer
                    KitText {
                        id: numberLabel
                        objectName: tile.objectName !== "" ? tile.objectName + "-number-label" : ""
                        x: 6
                        y: 1
                        width: Math.max(0, parent.width - 12)
                        content: tile.numberText
                        style: Theme.tagStyle
                        color: Theme.onSecondaryContainer
                    }
                }
                Text {
                    objectName: tile.objectName !== "" ? tile.objectName + "-title" : ""
                    anchors.verticalCenter: parent.verticalCenter
                    width: firstLine.width - (tile.numberText !== "" ? firstLine.children[0].width + 8 : 0)
                    // Its direction is that of its first strong letter.
                    text: tile.title
                    textFormat: Text.PlainText
                    font: Theme.titleSmallStyle.font
                    color: Theme.onSurface
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            InlineTitleRow {
                objectName: tile.objectName !== "" ? tile.objectName + "-subtitle" : ""
                visible: tile.subtitle !== ""
                width: column.width
                title: tile.subtitle
                style: Theme.captionStyle
            }
        }
        KitIcon {
            objectName: tile.objectName !== "" ? tile.objectName + "-favorite" : ""
            visible: tile.favorite
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: "heart"
            color: Theme.primary
            Accessible.role: Accessible.Graphic
            Accessible.name: Kit.text(L10n.texts, Kit.Favorite)
        }
    }
}
