import QtQuick
import Torvel

// A test page: the category pane at the start edge, and the item list's
// place beside it; choosing a row shows its selector there.
Item {
    id: sample
    property alias playlistId: pane.playlistId
    property alias section: pane.section
    property alias autofocus: pane.autofocus
    property string current: "all"
    readonly property alias pane: pane

    CategorySidePane {
        id: pane
        objectName: "category-pane"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 320
        selected: sample.current
        select: wire => sample.current = wire
    }

    FocusSurface {
        objectName: "pane-sample-content"
        anchors.left: pane.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 16
        activate: () => {}
        KitText {
            objectName: "pane-sample-current"
            anchors.centerIn: parent
            content: sample.current
            style: Theme.titleStyle
        }
    }
}
