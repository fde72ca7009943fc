import QtQuick
import Torvel

// The first page: the brand, then the progress of the start-up steps, or the
// panel of an offline or failed start, in a centred column at most 460 wide.
FocusScope {
    id: screenRoot
    objectName: "startup-screen"
    property string screenName
    property string pageLocation

    StartupPage {
        id: startup
        pageLocation: screenRoot.pageLocation
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (parent.height - implicitHeight) / 2)
            width: Math.min(460, screenRoot.width - 48)
            spacing: 32

            Row {
                objectName: "startup-brand"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16
                BrandMark {
                    size: 56
                    anchors.verticalCenter: parent.verticalCenter
                }
                KitText {
                    anchors.verticalCenter: parent.verticalCenter
                    content: "Torvel"
                    style: Theme.headlineStyle
                    font.weight: Font.Bold
                }
            }
            StartupProgressList {
                objectName: "startup-progress"
                visible: startup.panel === StartupPage.Panel.Progress
                width: parent.width
                controller: startup
            }
            Loader {
                // Loaded again for each panel so that its first action takes the focus.
                id: panelHost
                objectName: "startup-panel-host"
                width: parent.width
                focus: true
                readonly property int shown: startup.panel
                function reload() {
                    panelHost.source = ""
                    if (panelHost.shown !== StartupPage.Panel.Progress)
                        panelHost.setSource("StartupStatusPanel.qml", {
                            "controller": startup
                        })
                }
                onShownChanged: panelHost.reload()
                Component.onCompleted: panelHost.reload()
                onLoaded: {
                    panelHost.item.width = Qt.binding(() => panelHost.width)
                    panelHost.item.focus = true
                }
            }
        }
    }
}
