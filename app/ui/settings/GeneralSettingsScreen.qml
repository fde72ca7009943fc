import QtQuick
import Torvel

// "/settings/general": the app language, the start screen, the 24-hour
// clock and reduced motion, each written at once.
FocusScope {
    id: screen
    property string screenName
    property string pageLocation
    property var pageId

    SettingsTablePage {
        objectName: "settings-general"
        anchors.fill: parent
        focus: true
        table: "general"
    }
}
