import QtQuick
import Torvel

// The playback section: the user agent (with the custom one's field) and,
// for an M3U playlist, the encoding.
FormSection {
    id: playback
    required property PlaylistFormModePart mode
    required property PlaylistOptionsPart options
    required property playlistFormLabels labels
    required property playlistFormChoices choices

    objectName: "playlists-playback"
    icon: "play"
    title: playback.labels.playback
    FormChoiceGroup {
        width: parent.width
        caption: playback.labels.userAgent
        options: playback.choices.userAgents
        selected: playback.options.userAgentName
        choose: value => playback.options.chooseUserAgent(value)
    }
    FormTextField {
        visible: playback.options.customUserAgent
        width: parent.width
        fieldKey: "playlists-ua-custom-field"
        hint: playback.labels.customUaHint
        value: playback.options.customUserAgentText
        message: playback.options.userAgentMessage
        onEdited: text => playback.options.customUserAgentText = text
    }
    FormChoiceGroup {
        visible: !playback.mode.xtream
        width: parent.width
        caption: playback.labels.encoding
        options: playback.choices.encodings
        selected: playback.options.encodingName
        choose: value => playback.options.chooseEncoding(value)
    }
}
