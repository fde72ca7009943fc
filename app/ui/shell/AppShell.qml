pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The navigation shell around the eight branches: the rail on the start side
// (television and desktop) or the bottom bar (phone), and the content area
// with one page stack per branch, made on the branch's first visit and kept.
FocusScope {
    id: shell

    readonly property ShellState controller: controller
    readonly property bool tv: controller.formFactor === FormFactor.Tv
    readonly property bool phone: controller.formFactor === FormFactor.Phone
    readonly property bool desktop: !tv && !phone
    readonly property bool extended: controller.railExtended(Window.width > 0 ? Window.width : width)

    ShellState {
        id: controller
        rail: railNode
        content: contentArea
    }

    // The rail's node: it only groups the rail's items.
    FocusScope {
        id: railNode
        objectName: "shell-rail"
        visible: !shell.phone
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: shell.phone ? 0 : shell.tv ? 256 : (shell.extended ? 264 : 88)
        activeFocusOnTab: false
        // On a television the rail's list takes the first focus; the page
        // keeps its own inner focus for the hand-over.
        focus: shell.tv

        Loader {
            id: railLoader
            anchors.fill: parent
            focus: true
            onLoaded: {
                railLoader.item.focus = true;
                if (shell.desktop)
                    railLoader.item.extended = Qt.binding(() => shell.extended);
            }
            Component.onCompleted: {
                const props = {
                    "shellState": controller,
                    "openProfile": () => profileMenu.open()
                };
                if (shell.tv)
                    railLoader.setSource(Qt.resolvedUrl("TvRail.qml"), props);
                else if (shell.desktop)
                    railLoader.setSource(Qt.resolvedUrl("DesktopRail.qml"), props);
            }
        }
    }

    // The current branch's page fills what the rail and the bar leave.
    FocusScope {
        id: contentArea
        objectName: "shellContent"
        anchors.left: shell.phone ? parent.left : railNode.right
        anchors.leftMargin: shell.tv ? 16 : 0
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: shell.phone ? phoneBar.top : parent.bottom
        focus: !shell.tv

        Repeater {
            model: 8
            delegate: Loader {
                id: branchLoader
                required property int index
                readonly property bool current: UiServices.shellVisible && UiServices.currentBranch === index
                objectName: "router-branch-" + index
                anchors.fill: parent
                active: (UiServices.visitedBranches & (1 << index)) !== 0
                visible: current
                focus: current
                source: Qt.resolvedUrl("../kit/PageStack.qml")
                onLoaded: {
                    item.focus = true;
                    item.model = UiServices.branchStack(index);
                    item.active = Qt.binding(() => branchLoader.current);
                }
            }
        }
    }

    PhoneNavBar {
        id: phoneBar
        visible: shell.phone
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: shell.phone ? 80 : 0
        shellState: controller
        openMore: () => moreMenu.open()
    }

    MoreMenu {
        id: moreMenu
        shellState: controller
    }

    ProfileMenu {
        id: profileMenu
        shellState: controller
    }

}
