import QtQuick
import Torvel

// A settings page made of one table of SettingsSectionsPage ("general",
// "playback"): its title bar and its sections, scrolling as one page. With
// `twoColumns` the page stands still: the sections scroll on their own
// beside a 380-wide panel, 24 apart, that holds `aside` in a card;
// otherwise `aside` is the last row of the section `asideSection`.
FocusScope {
    id: page
    property string table: ""
    property bool twoColumns: false
    property Component aside: null
    property string asideSection: ""
    readonly property settingsPageView labels: tableModel.page(page.table, L10n.texts)

    SettingsSectionsPage {
        id: tableModel
        screen: page.table
    }

    PageScaffold {
        id: scaffold
        objectName: page.objectName
        anchors.fill: parent
        focus: true
        scrolls: !page.twoColumns
        title: page.labels.title
        subtitle: page.labels.subtitle
        Item {
            id: body
            width: parent.width
            height: page.twoColumns ? parent.height : list.height
            focus: true
            Flickable {
                objectName: page.objectName + "-sections"
                anchors.left: parent.left
                width: page.twoColumns ? body.width - 24 - 380 : body.width
                height: page.twoColumns ? body.height : list.height
                contentWidth: width
                contentHeight: list.height
                interactive: page.twoColumns
                clip: page.twoColumns
                boundsBehavior: Flickable.StopAtBounds
                SettingsSectionList {
                    id: list
                    width: parent.width
                    focus: true
                    sections: tableModel
                    lastRowSection: page.twoColumns ? "" : page.asideSection
                    lastRow: page.aside
                }
            }
            Flickable {
                objectName: page.objectName + "-panel"
                visible: page.twoColumns
                anchors.right: parent.right
                width: 380
                height: body.height
                contentWidth: width
                contentHeight: panelCard.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                SettingsCard {
                    id: panelCard
                    width: 380
                    Loader {
                        width: 380 - 2 * panelCard.padding
                        sourceComponent: page.twoColumns ? page.aside : null
                    }
                }
            }
        }
    }
}
