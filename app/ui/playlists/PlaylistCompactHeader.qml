import QtQuick
import Torvel

// The header of the narrow form: the back arrow beside the form's title and
// subtitle; none (and no height) while the form is wide.
Item {
    id: compactHeader
    required property PlaylistFormModel form
    required property playlistFormLabels labels
    required property bool wide
    // The back arrow was pressed.
    signal closeRequested()

    objectName: "playlists-compact-header"
    visible: !compactHeader.wide
    height: compactHeader.wide ? 0 : Math.max(48, headerTexts.implicitHeight) + 24
    FocusSurface {
        id: headerBack
        objectName: "playlists-header-back"
        anchors.left: parent.left
        anchors.leftMargin: 16
        y: 16
        width: 48
        height: 48
        radius: 999
        shadowToken: "cardShadow"
        activate: () => compactHeader.closeRequested()
        Accessible.role: Accessible.Button
        Accessible.name: compactHeader.labels.back
        KitIcon {
            anchors.centerIn: parent
            width: 24
            height: 24
            name: "back"
            color: Theme.onSurface
            mirrored: headerBack.LayoutMirroring.enabled
        }
    }
    Column {
        id: headerTexts
        anchors.left: headerBack.right
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 16
        KitText {
            objectName: "playlists-compact-title"
            width: parent.width
            content: compactHeader.form.title
            style: Theme.titleLargeStyle
            font.weight: Font.Bold
            maximumLineCount: 2
        }
        KitText {
            width: parent.width
            content: compactHeader.form.subtitle
            style: Theme.mutedBodyStyle
            maximumLineCount: 2
        }
    }
}
