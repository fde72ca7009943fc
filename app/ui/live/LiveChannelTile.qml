import QtQuick
import Torvel

// One channel row in its compact form (the player's channels panel): the
// number badge, 8, the logo at 32 (the name's initials when it does not
// load), 8, the name at weight 600, then the lock and heart marks. The list
// around it handles focus, activation and the long press.
FocusCell {
    id: tile
    required property string key
    required property string name
    required property var number
    required property var logo
    required property bool favorite
    required property bool locked
    // The badge's text ("" without a number) and the channel's playlist.
    required property string numberText
    required property int playlistId

    objectName: "live-tile-" + tile.key
    radius: 12
    fill: tile.cellFocused ? Qt.rgba(1, 1, 1, 0.14) : "transparent"
    Accessible.role: Accessible.Button
    Accessible.name: tile.name

    Row {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 8

        Rectangle {
            id: badge
            objectName: tile.objectName + "-number"
            visible: tile.numberText !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(96, numberLabel.implicitWidth + 12)
            height: numberLabel.implicitHeight + 4
            radius: 8
            color: Qt.rgba(1, 1, 1, 0.12)
            KitText {
                id: numberLabel
                anchors.centerIn: parent
                width: Math.min(implicitWidth, 84)
                content: tile.numberText
                style: Theme.tagStyle
                color: Qt.rgba(1, 1, 1, 0.72)
                maximumLineCount: 1
            }
        }
        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            InitialsPlaceholder {
                anchors.fill: parent
                visible: !logoImage.loaded
                name: tile.name
                kindIcon: "liveTv"
                compact: true
                radius: 8
            }
            ArtworkImage {
                id: logoImage
                anchors.fill: parent
                url: tile.logo ? tile.logo : ""
                playlistId: tile.playlistId
                fit: Image.PreserveAspectFit
                reduceMotion: Theme.reduceMotion
            }
        }
        KitText {
            objectName: tile.objectName + "-name"
            anchors.verticalCenter: parent.verticalCenter
            // The row's width less the badge, the logo, the marks and the gaps.
            width: Math.max(0, row.width - (badge.visible ? badge.width + 8 : 0) - 40 - (tile.locked ? 24 : 0)
                            - (tile.favorite ? 28 : 0))
            content: tile.name
            // The body size at weight 600.
            style: Theme.labelStyle
            color: "white"
            maximumLineCount: 1
        }
        KitIcon {
            objectName: tile.objectName + "-lock"
            visible: tile.locked
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: "lock"
            color: Qt.rgba(1, 1, 1, 0.72)
        }
        KitIcon {
            objectName: tile.objectName + "-favorite"
            visible: tile.favorite
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: "heart"
            color: "#8CFFC1"
        }
    }
}
