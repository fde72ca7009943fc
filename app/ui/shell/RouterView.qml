pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The router's pages: the navigation shell (its rail or bar and one page
// stack per branch), and the root stack of the pages above it.
FocusScope {
    id: view
    objectName: "router-view"

    AppShell {
        id: shell
        objectName: "router-shell"
        anchors.fill: parent
        visible: UiServices.shellVisible
        focus: visible
    }

    PageStack {
        objectName: "router-root-stack"
        anchors.fill: parent
        model: UiServices.rootStack
        active: !UiServices.shellVisible
        focus: active
    }
}
