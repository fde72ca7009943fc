import QtQuick
import Torvel

// "/settings": the entry to every settings page, each row with a summary
// of what it holds; from 840 wide the sections stand in two columns, the
// first half (rounded up) at the start side.
FocusScope {
    id: screen
    property string screenName
    property string pageLocation
    property var pageId
    // "General" takes the first focus on a television and when the page
    // opens by keys (asked once, as the page is built).
    readonly property bool opensFocused: UiServices.opensFocused()

    SettingsHomePage {
        id: homeModel
    }

    PageScaffold {
        objectName: "settings-home"
        anchors.fill: parent
        focus: true
        title: homeModel.title(L10n.texts)
        subtitle: homeModel.subtitle(L10n.texts)
        Item {
            id: body
            readonly property bool two: homeModel.twoColumns(screen.Window.width)
            readonly property int split: body.two ? homeModel.firstColumnCount() : homeModel.sectionCount
            readonly property real columnWidth: body.two ? (body.width - 24) / 2 : body.width
            width: parent.width
            height: Math.max(first.height, second.height)
            focus: true
            SettingsHomeColumn {
                id: first
                objectName: "settings-home-column-0"
                anchors.left: parent.left
                width: body.columnWidth
                focus: true
                home: homeModel
                opensFocused: screen.opensFocused
                from: 0
                to: body.split
            }
            SettingsHomeColumn {
                id: second
                objectName: "settings-home-column-1"
                anchors.right: parent.right
                width: body.columnWidth
                home: homeModel
                opensFocused: screen.opensFocused
                from: body.split
                to: homeModel.sectionCount
            }
        }
    }
}
