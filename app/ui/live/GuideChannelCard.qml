import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The channel at the start of a guide row, tapped to open its programmes.
// Wide: the logo (40), then the number above the name. Narrow: the logo
// (32) above the number, the name as its tooltip.
Rectangle {
    id: card
    property bool narrow: false
    property string name: ""
    property string number: ""
    property string logo: ""
    property int playlistId: 0

    signal tapped

    radius: 12
    color: Theme.surfaceContainerLowest
    Accessible.role: Accessible.Button
    Accessible.name: card.name
    ToolTip.visible: card.narrow && hover.hovered
    ToolTip.text: card.name

    // The card's inside again, opaque and inside the corners: the renderer
    // then never draws the card or what lies under it there.
    Rectangle {
        anchors.fill: parent
        anchors.margins: 4
        color: card.color
    }

    HoverHandler {
        id: hover
    }
    TapHandler {
        onTapped: card.tapped()
    }

    Row {
        visible: !card.narrow
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        ChannelLogo {
            objectName: card.objectName + "-logo"
            anchors.verticalCenter: parent.verticalCenter
            size: 40
            name: card.name
            url: card.logo
            playlistId: card.playlistId
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, parent.width - 48)
            KitText {
                objectName: card.objectName + "-number"
                visible: card.number !== ""
                width: parent.width
                content: card.number
                style: Theme.captionStyle
                maximumLineCount: 1
            }
            KitText {
                objectName: card.objectName + "-name"
                width: parent.width
                content: card.name
                style: Theme.labelStyle
                maximumLineCount: 1
            }
        }
    }

    Column {
        visible: card.narrow
        anchors.centerIn: parent
        width: parent.width - 8
        spacing: 2
        ChannelLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 32
            name: card.name
            url: card.logo
            playlistId: card.playlistId
        }
        KitText {
            objectName: card.objectName + "-narrow-number"
            visible: card.number !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            content: card.number
            style: Theme.captionStyle
            maximumLineCount: 1
            elide: Text.ElideNone
            clip: true
        }
    }
}
