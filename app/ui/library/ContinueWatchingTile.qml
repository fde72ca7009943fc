import QtQuick
import QtQuick.Window
import Torvel

// A continue-watching entry: the 16:9 artwork (or the title's initials with
// the history icon), the watched part under it, the title in its own
// direction (two lines) and the minutes left. With `focusedFlag` given (a
// focus grid's cell) it only shows that focus; without, it takes the focus
// itself. The remove button shows at the artwork's end corner when allowed
// and the tile is hovered or focused. Open runs `open`; a hold or a
// right-click runs `menu`.
Item {
    id: tile
    property continueTile item
    property int playlistId: 0
    property var focusedFlag: undefined
    property bool showRemoveButton: false
    property var open: null
    property var removeAction: null
    property var menu: null
    // The page's "Remove" text (its labels' `removeLabel`).
    required property string removeLabel

    readonly property string title: tile.item.title
    readonly property real artHeight: tile.width * 9 / 16
    readonly property bool looksFocused: tile.focusedFlag !== undefined ? tile.focusedFlag === true
                                                                        : (card.activeFocus || remover.activeFocus)
    readonly property string minutesLine: ContinueWatchingRules.minutesText(L10n.texts, tile.item.minutesLeft)

    FocusSurface {
        id: card
        objectName: tile.objectName !== "" ? tile.objectName + "-card" : ""
        anchors.fill: parent
        focused: tile.focusedFlag
        radius: 12
        fill: "transparent"
        activate: tile.open
        longPress: tile.menu
        shadowToken: ""
        Accessible.role: Accessible.Button
        Accessible.name: tile.title

        Item {
            id: art
            objectName: tile.objectName !== "" ? tile.objectName + "-art" : ""
            width: tile.width
            height: tile.artHeight
            clip: true
            ShadowBox {
                anchors.fill: parent
                token: tile.looksFocused ? "focusGlowShadow" : "raisedShadow"
                radius: 12
            }
            InitialsPlaceholder {
                anchors.fill: parent
                visible: !picture.loaded
                name: tile.title
                kindIcon: "history"
                radius: 12
            }
            ArtworkImage {
                id: picture
                objectName: tile.objectName !== "" ? tile.objectName + "-image" : ""
                anchors.fill: parent
                url: tile.item.artworkUrl
                playlistId: tile.playlistId
                fit: Image.PreserveAspectCrop
                decodeWidth: Math.max(1, Math.round(Screen.devicePixelRatio * tile.width))
                reduceMotion: Theme.reduceMotion
                radius: 12
            }
        }
        ProgressStrip {
            objectName: tile.objectName !== "" ? tile.objectName + "-progress" : ""
            anchors.top: art.bottom
            anchors.topMargin: 4
            width: tile.width
            fraction: tile.item.progress >= 0 ? tile.item.progress : undefined
        }
        Text {
            id: titleLine
            objectName: tile.objectName !== "" ? tile.objectName + "-title" : ""
            y: tile.artHeight + 12
            x: 4
            width: tile.width - 8
            text: tile.title
            textFormat: Text.PlainText
            font: Theme.titleSmallStyle.font
            color: Theme.titleSmallStyle.color
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            maximumLineCount: 2
            // The title reads in its own direction, whatever the page's.
            LayoutMirroring.enabled: false
            horizontalAlignment: tile.item.titleRightToLeft ? Text.AlignRight : Text.AlignLeft
        }
        KitText {
            objectName: tile.objectName !== "" ? tile.objectName + "-minutes" : ""
            visible: tile.minutesLine !== ""
            anchors.top: titleLine.bottom
            anchors.topMargin: 2
            x: 4
            width: tile.width - 8
            content: tile.minutesLine
            style: Theme.captionStyle
            maximumLineCount: 2
        }
    }

    ContinueWatchingRemoveButton {
        id: remover
        objectName: tile.objectName !== "" ? tile.objectName + "-remove" : ""
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 2
        anchors.rightMargin: 2
        visible: tile.showRemoveButton && tile.removeAction !== null
                 && (card.hovered || remover.hovered || tile.looksFocused)
        label: tile.removeLabel
        activate: tile.removeAction
    }
}
