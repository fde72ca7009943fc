pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/settings/storage": the room the application takes and the free space,
// the three maintenance actions, then the default catalog refresh interval
// (the settings table "storage"), scrolling as one page.
// StorageSettingsPage decides every figure, text, state and action.
FocusScope {
    id: screen
    property string screenName
    property string pageLocation
    property var pageId
    readonly property storageSettingsLabels labels: storage.labels
    readonly property storageSettingsView view: storage.view(L10n.texts, storage.revision)
    // "Clear images" takes the first focus on a television and when the page
    // opens by keys (asked once, as it is built).
    readonly property bool opensFocused: UiServices.opensFocused()

    StorageSettingsPage {
        id: storage
        texts: L10n.texts
    }
    SettingsSectionsPage {
        id: catalog
        screen: "storage"
    }

    PageScaffold {
        objectName: "settings-storage"
        anchors.fill: parent
        focus: true
        title: screen.labels.title
        subtitle: screen.labels.subtitle

        Column {
            width: parent.width
            spacing: 24
            focus: true

            SettingsSection {
                id: device
                objectName: "settings-section-storage-device"
                width: parent.width
                title: screen.labels.deviceSection
                icon: "storage"
                accent: Theme.green

                Column {
                    objectName: "storage-loading"
                    visible: screen.view.loading
                    width: device.width
                    padding: 16
                    spacing: 12
                    SkeletonBox {
                        objectName: "storage-loading-used"
                        width: device.width - 32
                        height: 48
                    }
                    SkeletonBox {
                        objectName: "storage-loading-free"
                        width: device.width - 32
                        height: 48
                    }
                }
                ValueRow {
                    objectName: "storage-used"
                    visible: !screen.view.loading
                    icon: "table"
                    accent: Theme.blue
                    title: screen.labels.spaceUsed
                    subtitle: screen.labels.spaceUsedSubtitle
                    value: screen.view.usedValue
                }
                ValueRow {
                    objectName: "storage-free"
                    visible: !screen.view.loading
                    icon: "donut"
                    accent: Theme.green
                    title: screen.labels.freeSpace
                    value: screen.view.freeValue
                }
            }

            SettingsSection {
                id: maintenance
                objectName: "settings-section-storage-maintenance"
                width: parent.width
                title: screen.labels.maintenanceSection
                icon: "autoFix"
                accent: Theme.violet
                focus: true

                IconLinkRow {
                    objectName: "storage-clear-images"
                    icon: "image"
                    accent: Theme.coral
                    title: screen.labels.clearImages
                    subtitle: screen.labels.clearImagesSubtitle
                    action: () => storage.clearImages()
                    autofocus: screen.opensFocused
                }
                IconLinkRow {
                    objectName: "storage-clear-history"
                    icon: "history"
                    accent: Theme.violet
                    title: screen.labels.clearHistory
                    subtitle: screen.labels.clearHistorySubtitle
                    action: () => storage.clearHistory()
                }
                IconLinkRow {
                    objectName: "storage-refresh"
                    icon: "refresh"
                    accent: Theme.blue
                    title: screen.labels.refreshCatalog
                    subtitle: screen.view.refreshSubtitle
                    action: screen.view.refreshEnabled ? () => storage.refreshCatalog() : null
                }
            }

            SettingsSectionList {
                width: parent.width
                sections: catalog
            }
        }
    }
}
