pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The guide section: one field per guide link with its remove button, the
// add button and the note under them.
FormSection {
    id: guideSection
    required property PlaylistGuidePart guide
    required property playlistFormLabels labels
    // The note under the rows.
    required property string note

    objectName: "playlists-guide"
    icon: "remote"
    title: guideSection.labels.guide
    Repeater {
        // Typing in a row changes only that row's values.
        model: guideSection.guide
        delegate: Item {
            id: guideRow
            required property int index
            required property string link
            required property string message
            width: parent.width
            height: guideField.height
            FormTextField {
                id: guideField
                anchors.left: parent.left
                anchors.right: removeButton.visible ? removeButton.left : parent.right
                anchors.rightMargin: removeButton.visible ? 8 : 0
                fieldKey: "playlists-epg-" + guideRow.index
                hint: guideSection.labels.guideHint
                value: guideRow.link
                message: guideRow.message
                onEdited: text => guideSection.guide.edit(guideRow.index, text)
                onFocusLeft: if (guideSection.guide) guideSection.guide.leaveRow(guideRow.index)
            }
            FocusSurface {
                id: removeButton
                objectName: "playlists-epg-remove-" + guideRow.index
                visible: guideSection.guide.canRemove
                anchors.right: parent.right
                y: 0
                width: 48
                height: 48
                radius: 999
                fill: "transparent"
                activate: () => guideSection.guide.drop(guideRow.index)
                Accessible.role: Accessible.Button
                Accessible.name: guideSection.labels.removeEpg
                KitIcon {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    name: "remove"
                    color: Theme.onSurfaceVariant
                }
            }
        }
    }
    SecondaryPillButton {
        objectName: "playlists-add-epg"
        visible: guideSection.guide.canAdd
        label: guideSection.labels.addEpg
        icon: "addLink"
        action: () => guideSection.guide.append()
    }
    KitText {
        width: parent.width
        content: guideSection.note
        style: Theme.mutedBodyStyle
    }
}
