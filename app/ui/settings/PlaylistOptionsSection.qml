// The delegates reach the section and the pill by id.
// qmllint disable unqualified
import QtQuick
import Torvel

// The settings home's "Playlist options": a link per playlist to its edit
// page, or one to add the first; the error with Retry (focused first on a
// television) when the watch failed, two shimmering boxes while it loads.
SettingsSection {
    id: section
    required property PlaylistOptionsRows options
    property bool tv: false

    Repeater {
        model: section.options.ready ? section.options : null
        delegate: IconLinkRow {
            id: link
            required property int index
            required property string rowKey
            required property string rowIcon
            required property color rowAccent
            required property string rowTitle
            required property var rowTitleDirection
            required property string rowSubtitle
            required property bool rowActive
            objectName: "settings-playlist-" + link.rowKey
            icon: link.rowIcon
            accent: link.rowAccent
            title: link.rowTitle
            titleDirection: link.rowTitleDirection
            subtitle: link.rowSubtitle
            action: () => section.options.open(link.index)
            statusPill: link.rowActive ? activePill : null
        }
    }
    Component {
        id: activePill
        StatusPill {
            objectName: "settings-playlist-active"
            label: section.options.activeLabel
            icon: "checkCircle"
            color: Theme.green
        }
    }
    Item {
        visible: section.options.failed
        width: section.width
        height: visible ? failure.height + 32 : 0
        ErrorState {
            id: failure
            objectName: "settings-playlists-error"
            x: 16
            y: 16
            width: parent.width - 32
            height: implicitHeight
            compact: true
            retry: () => section.options.retry()
            retryAutofocus: section.tv
        }
    }
    Item {
        visible: section.options.loading
        width: section.width
        height: visible ? 48 * 2 + 12 + 32 : 0
        Column {
            objectName: "settings-playlists-loading"
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12
            Repeater {
                model: 2
                delegate: SkeletonBox {
                    width: parent ? parent.width : 0
                    height: 48
                    radius: 12
                }
            }
        }
    }
}
