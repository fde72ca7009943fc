pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// One stack of pages: a focus scope per page, only the top one visible. A
// covered page keeps its item and its focus, which comes back when the page
// above it goes.
FocusScope {
    id: stack
    property var model
    property bool active: true

    Repeater {
        model: stack.model
        delegate: FocusScope {
            id: page
            required property int index
            required property var pageId
            required property string location
            required property string screen
            required property url source
            readonly property bool onTop: stack.model && index === stack.model.count - 1
            objectName: "page-" + pageId
            anchors.fill: parent
            visible: onTop && stack.active
            focus: visible
            onVisibleChanged: if (visible && stack.activeFocus) forceActiveFocus()

            Loader {
                id: screenLoader
                anchors.fill: parent
                focus: true
                source: page.source
                onLoaded: {
                    item.focus = true
                    if (item.hasOwnProperty("pageLocation"))
                        item.pageLocation = page.location
                    if (item.hasOwnProperty("screenName"))
                        item.screenName = page.screen
                    if (item.hasOwnProperty("pageId"))
                        item.pageId = page.pageId
                    UiServices.registerPage(page.pageId, item)
                }
            }
            Component.onDestruction: UiServices.unregisterPage(pageId, screenLoader.item)
        }
    }
}
