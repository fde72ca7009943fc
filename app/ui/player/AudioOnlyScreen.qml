import QtQuick
import Torvel

// What the video area shows when there is no picture (a radio, or a stream
// without video): a dark backdrop with a glow, the artwork, the moving
// level bars with "RADIO", the title and the opener's information line, kept clear of the controls' bars.
Item {
    id: audio
    objectName: "player-radio"
    required property PlayerPage screen
    readonly property bool narrow: screen.isNarrowLayout(width)
    readonly property real art: narrow ? 112 : 140
    readonly property real topMargin: screen.controlsLayout.topInset >= 0 ? Math.max(screen.controlsLayout.topInset, Theme.safeTop)
                                                                   : Theme.safeTop + 96
    readonly property real bottomMargin: screen.controlsLayout.bottomInset >= 0
                                         ? Math.max(screen.controlsLayout.bottomInset, Theme.safeBottom)
                                         : Theme.safeBottom + 136

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop {
                position: 0
                color: Theme.ink
            }
            GradientStop {
                position: 1
                color: Theme.playerVideoBackground
            }
        }
    }
    // The glow: rings of violet fading into coral and then nothing.
    Repeater {
        model: 14
        Rectangle {
            required property int index
            readonly property real f: (index + 1) / 14
            anchors.centerIn: parent
            width: 420 * f
            height: width
            radius: width / 2
            color: f <= 0.55 ? Theme.playerGlowViolet : Theme.playerGlowCoral
        }
    }

    Item {
        id: area
        anchors.fill: parent
        anchors.leftMargin: Theme.safeLeft
        anchors.rightMargin: Theme.safeRight
        anchors.topMargin: audio.topMargin
        anchors.bottomMargin: audio.bottomMargin

        Column {
            id: column
            objectName: "player-radio-content"
            readonly property real room: Math.max(0, area.height - 48)
            anchors.centerIn: parent
            width: Math.min(area.width, 560)
            spacing: 0
            scale: implicitHeight > room ? room / Math.max(1, implicitHeight) : 1

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: audio.art
                height: audio.art
                ShadowBox {
                    anchors.fill: parent
                    token: "raisedShadow"
                    radius: 24
                }
                Rectangle {
                    id: artBox
                    anchors.fill: parent
                    radius: 24
                    color: Theme.playerArtTile
                    clip: true
                    InitialsPlaceholder {
                        anchors.fill: parent
                        visible: !picture.loaded
                        name: audio.screen.shownItem.title
                        kindIcon: "radio"
                        compact: true
                        radius: 24
                    }
                    ArtworkImage {
                        id: picture
                        objectName: "player-radio-art"
                        anchors.fill: parent
                        visible: audio.screen.shownItem.image !== ""
                        url: audio.screen.shownItem.image
                        playlistId: audio.screen.shownItem.playlistId
                        fit: Image.PreserveAspectCrop
                        decodeWidth: Math.max(1, Math.round(Screen.devicePixelRatio * audio.art))
                        reduceMotion: Theme.reduceMotion
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 24
                    color: "transparent"
                    border.width: 2
                    border.color: Theme.playerArtBorder
                }
            }
            Item {
                width: 1
                height: 16
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                LevelBars {
                    objectName: "player-radio-bars"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    height: 24
                    active: audio.screen.bars.playing
                }
                KitText {
                    objectName: "player-radio-label"
                    anchors.verticalCenter: parent.verticalCenter
                    content: audio.screen.label(L10n.texts, PlayerTexts.Radio).toUpperCase()
                    style: Theme.tagStyle
                    color: Theme.accent
                }
            }
            Item {
                width: 1
                height: 8
            }
            KitText {
                objectName: "player-radio-title"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                content: audio.screen.shownItem.title
                style: audio.narrow ? Theme.titleLargeStyle : Theme.headlineStyle
                color: Theme.playerOnOverlay
                maximumLineCount: 2
            }
            // The opener's information line, 12 below the title.
            Item {
                visible: audio.screen.pieces.infoModel !== null
                width: 1
                height: 12
            }
            HookViewSlot {
                objectName: "player-radio-info"
                visible: audio.screen.pieces.infoModel !== null
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, parent.width)
                view: audio.screen.pieces.infoSource
                viewModel: audio.screen.pieces.infoModel
            }
        }
    }
}
