import QtQuick
import Torvel

// "/settings/general": the app language, the start screen, the 24-hour
// clock and reduced motion, each written at once.
FocusScope {
    id: screen
    property string screenName
    property string pageLocation
    property var pageId
    readonly property settingsPageView labels: table.page(L10n.texts)

    SettingsSectionsModel {
        id: table
        screen: "general"
    }

    PageScaffold {
        objectName: "settings-general"
        anchors.fill: parent
        focus: true
        title: screen.labels.title
        subtitle: screen.labels.subtitle
        SettingsSectionList {
            width: parent.width
            focus: true
            sections: table
        }
    }
}
