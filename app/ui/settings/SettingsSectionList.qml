// The delegates' components reach their Loader's values by id.
// qmllint disable unqualified
import QtQuick
import Torvel

// The sections of a settings screen's table (SettingsSectionsPage), one
// under the other, 24 apart. Rows read their values again on every
// revision and keep their items, so the focus stays where it was.
Column {
    id: list
    required property SettingsSectionsPage sections
    // The first `from` sections up to `to` (exclusive; -1 for all).
    property int from: 0
    property int to: -1
    // A last row of the section keyed `lastRowSection` (the playback
    // page's preview in one column).
    property string lastRowSection: ""
    property Component lastRow: null
    // The row that takes the page's first focus takes it on a television
    // and when the page opens by keys (asked once, as the page is built).
    property bool opensFocused: UiServices.opensFocused()
    readonly property int end: list.to < 0 ? list.sections.sectionCount : Math.min(list.to, list.sections.sectionCount)

    spacing: 24

    Repeater {
        model: Math.max(0, list.end - list.from)
        delegate: SettingsSection {
            id: section
            required property int index
            readonly property int sectionIndex: list.from + section.index
            readonly property settingsSectionView view: list.sections.section(section.sectionIndex, L10n.texts)
            objectName: "settings-section-" + section.view.key
            width: list.width
            title: section.view.title
            icon: section.view.icon
            accent: section.view.accent

            Repeater {
                model: section.view.rowCount
                delegate: Loader {
                    id: slot
                    required property int index
                    readonly property settingsRowView row: list.sections.row(section.sectionIndex, slot.index, L10n.texts, list.sections.revision)
                    readonly property bool first: list.sections.autofocusAt(section.sectionIndex, slot.index, list.opensFocused)
                    width: section.width
                    focus: slot.first
                    sourceComponent: slot.row.kind === SettingsSectionsPage.Toggle ? toggleRow : slot.row.kind === SettingsSectionsPage.Chips ? chipsRow : choiceRow

                    Component {
                        id: choiceRow
                        ChoiceSettingTile {
                            objectName: "settings-" + slot.row.key
                            title: slot.row.title
                            subtitle: slot.row.subtitle
                            options: slot.row.options
                            value: slot.row.value
                            autofocus: slot.first
                            changed: value => list.sections.choose(section.sectionIndex, slot.index, value)
                        }
                    }
                    Component {
                        id: toggleRow
                        ActionRow {
                            objectName: "settings-" + slot.row.key
                            title: slot.row.title
                            subtitle: slot.row.subtitle
                            value: slot.row.value === true
                            autofocus: slot.first
                            changed: value => list.sections.toggle(section.sectionIndex, slot.index, value)
                        }
                    }
                    Component {
                        id: chipsRow
                        ChoiceGroup {
                            objectName: "settings-" + slot.row.key
                            title: slot.row.title
                            subtitle: slot.row.subtitle
                            options: slot.row.options
                            value: slot.row.value
                            autofocus: slot.first
                            changed: value => list.sections.choose(section.sectionIndex, slot.index, value)
                        }
                    }
                }
            }
            Loader {
                readonly property bool wanted: list.lastRow !== null && section.view.key === list.lastRowSection
                visible: wanted
                active: wanted
                width: section.width
                sourceComponent: list.lastRow
            }
        }
    }
}
