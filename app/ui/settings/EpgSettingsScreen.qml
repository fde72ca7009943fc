pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/settings/epg": the guide sources with their time shifts, the link to
// the channel mapping, then the guide's corrections and refresh (the
// settings table "epg"), scrolling as one page. GuideSettingsPage decides
// every row, text and state.
FocusScope {
    id: screen
    property string screenName
    property string pageLocation
    property var pageId
    readonly property guideSettingsLabels labels: guide.labels
    // The first source (or the state's action) takes the first focus on a
    // television and when the page opens by keys (asked once, as it is built).
    readonly property bool opensFocused: UiServices.opensFocused()

    GuideSettingsPage {
        id: guide
        texts: L10n.texts
    }
    SettingsSectionsPage {
        id: corrections
        screen: "epg"
    }

    PageScaffold {
        objectName: "settings-epg"
        anchors.fill: parent
        focus: true
        // Up and Down go row by row, from the header on: a source's stepper
        // stands at the row's end, away from the page's start.
        Nav.group: true
        Nav.policy: Nav.Rows
        title: screen.labels.title
        subtitle: screen.labels.subtitle

        Column {
            width: parent.width
            spacing: 24
            focus: true

            SettingsSection {
                id: sourcesSection
                objectName: "settings-section-epg-sources"
                width: parent.width
                title: screen.labels.sourcesSection
                icon: "wifiTethering"
                accent: Theme.blue
                focus: true

                Repeater {
                    model: guide.sources === GuideSettingsPage.List ? guide.sourceCount : 0
                    delegate: StepperRow {
                        id: sourceRow
                        required property int index
                        readonly property guideSourceRowView view: guide.source(sourceRow.index, L10n.texts, guide.revision)
                        objectName: sourceRow.view.key
                        width: sourcesSection.width
                        title: sourceRow.view.title
                        subtitle: sourceRow.view.subtitle
                        valueText: sourceRow.view.valueText
                        canDecrement: sourceRow.view.canDecrement
                        canIncrement: sourceRow.view.canIncrement
                        decrement: () => guide.shift(sourceRow.index, -1)
                        increment: () => guide.shift(sourceRow.index, 1)
                        autofocus: screen.opensFocused && sourceRow.index === 0
                        focus: screen.opensFocused && sourceRow.index === 0
                    }
                }
                EmptyState {
                    objectName: "settings-epg-sources-empty"
                    visible: guide.sources === GuideSettingsPage.Empty
                    width: sourcesSection.width
                    height: visible ? 300 : 0
                    compact: true
                    icon: "liveTv"
                    title: screen.labels.emptyTitle
                    message: screen.labels.emptyMessage
                    actionLabel: screen.labels.playlistOptions
                    actionIcon: "playlistPlay"
                    action: () => guide.openPlaylistOptions()
                    actionAutofocus: screen.opensFocused
                    focus: visible && screen.opensFocused
                }
                ErrorState {
                    objectName: "settings-epg-sources-error"
                    visible: guide.sources === GuideSettingsPage.Error
                    width: sourcesSection.width
                    height: visible ? 300 : 0
                    compact: true
                    retry: () => guide.retry()
                    retryAutofocus: screen.opensFocused
                    focus: visible && screen.opensFocused
                }
                Column {
                    objectName: "settings-epg-sources-loading"
                    visible: guide.sources === GuideSettingsPage.Loading
                    width: sourcesSection.width
                    padding: 16
                    spacing: 12
                    SkeletonLine {
                        width: sourcesSection.width - 32
                    }
                    SkeletonLine {
                        lineWidth: 80
                    }
                }
            }

            SettingsCard {
                width: parent.width
                padding: 0
                IconLinkRow {
                    objectName: "settings-epg-mapping"
                    icon: "link"
                    accent: Theme.violet
                    title: screen.labels.mappingTitle
                    subtitle: screen.labels.mappingSubtitle
                    action: () => guide.openMapping()
                }
            }

            SettingsSectionList {
                width: parent.width
                sections: corrections
            }
        }
    }
}
