pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// Which playlist the categories screen arranges: one row per playlist, the
// selected one with the check mark and the focus; a row answers its id.
FocusScope {
    id: dialog
    objectName: "playlist-chooser"
    property playlistChooserView view
    property var choose: null

    implicitHeight: column.implicitHeight
    focus: true

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: parent.width
            spacing: 8
            KitText {
                objectName: "playlist-chooser-title"
                width: parent.width
                content: dialog.view.title
                style: Theme.titleLargeStyle
                horizontalAlignment: Text.AlignLeft
            }
            Item {
                width: 1
                height: 4
            }
            Repeater {
                model: dialog.view.rows
                SettingsNavRow {
                    id: row
                    required property playlistChoiceRow modelData
                    objectName: "playlist-chooser-" + row.modelData.playlistId
                    width: column.width
                    icon: row.modelData.selected ? "check" : "playlistPlay"
                    tint: row.modelData.selected ? Theme.toneColor(Theme.Accent) : Theme.primary
                    title: row.modelData.name
                    action: () => dialog.choose(row.modelData.playlistId)
                    autofocus: row.modelData.selected
                    chevron: false
                }
            }
        }
    }
}
