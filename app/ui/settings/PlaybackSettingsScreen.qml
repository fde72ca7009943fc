import QtQuick
import Torvel

// "/settings/playback": the decoder, the audio and subtitle languages and
// look, seeking, resuming, the picture size and the audio output, each
// written at once.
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
    }
}
