pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The router's pages: the shell with one page stack per branch (made on the
// branch's first visit and kept), and the root stack of the pages above it.
FocusScope {
    id: view
    objectName: "router-view"

    FocusScope {
        id: shell
        objectName: "router-shell"
        anchors.fill: parent
        visible: UiServices.shellVisible
        focus: visible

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
                source: Qt.resolvedUrl("PageStack.qml")
                onLoaded: {
                    item.focus = true
                    item.model = UiServices.branchStack(index)
                    item.active = Qt.binding(() => branchLoader.current)
                }
            }
        }
    }

    PageStack {
        objectName: "router-root-stack"
        anchors.fill: parent
        model: UiServices.rootStack
        active: !UiServices.shellVisible
        focus: active
    }
}
