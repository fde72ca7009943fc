import QtQuick
import Torvel

// "/settings/playback": the decoder, the audio and subtitle languages and
// look, seeking, resuming, the picture size and the audio output, each
// written at once; the subtitle preview beside the sections from 988 wide,
// else the last row of the subtitles section.
FocusScope {
    id: screen
    property string screenName
    property string pageLocation
    property var pageId

    SettingsTablePage {
        objectName: "settings-playback"
        anchors.fill: parent
        focus: true
        table: "playback"
        twoColumns: SettingsKit.playbackTwoColumns(screen.width)
        asideSection: "subtitles"
        aside: Component {
            Item {
                implicitHeight: preview.height + 24
                SubtitlePreview {
                    id: preview
                    x: 16
                    y: 12
                    width: parent.width - 32
                }
            }
        }
    }
}
