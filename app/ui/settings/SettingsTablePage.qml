import QtQuick
import Torvel

// A settings page made of one table of SettingsSectionsModel ("general",
// "playback"): its title bar and its sections, scrolling as one page.
FocusScope {
    id: page
    property string table: ""
    readonly property settingsPageView labels: tableModel.page(page.table, L10n.texts)

    SettingsSectionsModel {
        id: tableModel
        screen: page.table
    }

    PageScaffold {
        objectName: page.objectName
        anchors.fill: parent
        focus: true
        title: page.labels.title
        subtitle: page.labels.subtitle
        SettingsSectionList {
            width: parent.width
            focus: true
            sections: tableModel
        }
    }
}
