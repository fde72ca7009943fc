import QtQuick
import Torvel

// "/update". With a working update controller: the update panel in a card,
// then the Help and About tiles in a centred row that wraps when narrow;
// back asks whether to close the application (UpdatePage). Without one:
// the latest-version header with Back focused. The content is centred, at
// most 680 wide, and scrolls.
FocusScope {
    id: screen
    objectName: "update-screen"
    property string screenName
    property string pageLocation
    property var pageId

    function preHandleKey(key, modifiers, repeat) {
        return page.handleKey(key);
    }
    function handleBack() {
        return page.handleBack();
    }

    UpdatePage {
        id: page
        pageLocation: screen.pageLocation
        texts: L10n.texts
        pageId: screen.pageId
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    Flickable {
        id: flick
        objectName: "update-scroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, content.height + 64)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Item {
            id: content
            width: Math.min(680, flick.width - 2 * Kit.pageSidePadding(flick.width))
            height: page.working ? working.height : latest.height
            x: (flick.width - width) / 2
            y: Math.max(32, (flick.height - height) / 2)

            Column {
                id: working
                objectName: "update-working"
                visible: page.working
                width: content.width
                spacing: 24

                SettingsCard {
                    objectName: "update-card"
                    width: working.width
                    padding: 16
                    Loader {
                        width: parent.width
                        active: page.working
                        focus: page.working
                        sourceComponent: Component {
                            UpdatePanel {
                                objectName: "update-page-panel"
                                focus: true
                            }
                        }
                    }
                }
                Item {
                    width: working.width
                    height: links.height
                    Flow {
                        id: links
                        readonly property real tileWidth: Math.min(320, working.width)
                        readonly property bool oneRow: 2 * tileWidth + spacing <= working.width
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: links.oneRow ? 2 * links.tileWidth + spacing : working.width
                        spacing: 12
                        ActionTile {
                            objectName: "update-help"
                            width: links.oneRow ? links.tileWidth : working.width
                            label: page.helpLabel
                            icon: "help"
                            action: () => page.openHelp()
                        }
                        ActionTile {
                            objectName: "update-about"
                            width: links.oneRow ? links.tileWidth : working.width
                            label: page.aboutLabel
                            icon: "info"
                            action: () => page.openAbout()
                        }
                    }
                }
            }

            PageHeader {
                id: latest
                objectName: "update-latest"
                visible: !page.working
                width: content.width
                icon: "systemUpdate"
                title: page.title
                message: page.message
                PrimaryPillButton {
                    objectName: "update-back"
                    label: page.backLabel
                    icon: "back"
                    autofocus: !page.working
                    action: () => page.back()
                }
            }
        }
    }
}
