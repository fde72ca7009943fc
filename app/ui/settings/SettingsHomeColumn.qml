// The delegates' components reach their Loader's values by id.
// qmllint disable unqualified
import QtQuick
import Torvel

// One column of the settings home: its sections `from` up to `to`, 24 apart,
// each a titled card of link rows; the playlist options' section lists the
// playlists from the home's watch.
Column {
    id: column
    required property SettingsHomePage home
    property int from: 0
    property int to: 0
    // The page takes a first focus (on a television, or opened by keys).
    property bool opensFocused: false

    spacing: 24

    Repeater {
        model: Math.max(0, column.to - column.from)
        delegate: Loader {
            id: slot
            required property int index
            readonly property int sectionIndex: column.from + slot.index
            readonly property settingsHomeSectionView view: column.home.section(slot.sectionIndex, L10n.texts)
            width: column.width
            focus: column.home.sectionTakesFocus(slot.sectionIndex, column.home.playlistsState, column.opensFocused)
            sourceComponent: slot.view.playlistOptions ? playlistSlot : linkSection

            Component {
                id: playlistSlot
                PlaylistOptionsSection {
                    objectName: "settings-section-" + slot.view.key
                    width: column.width
                    title: slot.view.title
                    icon: slot.view.icon
                    accent: slot.view.accent
                    options: column.home.playlistOptions(L10n.texts)
                    tv: column.home.tv
                }
            }
            Component {
                id: linkSection
                SettingsSection {
                    id: section
                    objectName: "settings-section-" + slot.view.key
                    width: column.width
                    title: slot.view.title
                    icon: slot.view.icon
                    accent: slot.view.accent
                    Repeater {
                        model: slot.view.rowCount
                        delegate: IconLinkRow {
                            id: link
                            required property int index
                            readonly property settingsHomeRowView row: column.home.row(slot.sectionIndex, link.index, L10n.texts, column.home.revision)
                            objectName: "settings-row-" + link.row.key
                            icon: link.row.icon
                            accent: link.row.accent
                            title: link.row.title
                            subtitle: link.row.subtitle
                            autofocus: column.home.autofocusAt(slot.sectionIndex, link.index, column.opensFocused)
                            action: () => column.home.open(slot.sectionIndex, link.index)
                        }
                    }
                }
            }
        }
    }
}
