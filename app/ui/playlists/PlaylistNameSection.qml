import QtQuick
import Torvel

// The details section: the playlist's name.
FormSection {
    id: nameSection
    required property PlaylistNamePart field
    required property playlistFormLabels labels

    objectName: "playlists-details"
    icon: "edit"
    title: nameSection.labels.details
    FormTextField {
        width: parent.width
        fieldKey: "playlists-name-field"
        label: nameSection.labels.name
        hint: nameSection.labels.nameHint
        value: nameSection.field.text
        message: nameSection.field.message
        leftToRight: false
        onEdited: text => nameSection.field.text = text
    }
}
