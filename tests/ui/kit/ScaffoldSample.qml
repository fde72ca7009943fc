import QtQuick
import Torvel

// A settings-style page on the page scaffold: a title bar with one action
// and a body of eight navigation rows, taller than the window. `scrolls`
// switches between the page that scrolls as a whole and the fixed page
// whose body fills the rest; `pageWidth` narrows it below 840.
Item {
    id: sample
    objectName: "scaffold-sample"
    property bool scrolls: true
    property real pageWidth: width
    property int activations: 0
    readonly property alias scaffold: scaffold

    PageScaffold {
        id: scaffold
        objectName: "scaffold"
        width: sample.pageWidth
        height: sample.height
        title: "Storage"
        subtitle: "Images, history and the catalog"
        scrolls: sample.scrolls
        backAutofocus: true
        actions: [
            HeaderAction {
                objectName: "scaffold-action"
                icon: "refresh"
                label: "Refresh"
                action: () => sample.activations += 1
            }
        ]
        Column {
            id: body
            objectName: "scaffold-body"
            width: parent.width
            height: sample.scrolls ? implicitHeight : parent.height
            spacing: 12
            Repeater {
                model: 8
                SettingsNavRow {
                    required property int index
                    objectName: "scaffold-row-" + index
                    width: body.width
                    icon: "folderOff"
                    title: "Section " + (index + 1)
                    subtitle: "What this section holds"
                    action: () => sample.activations += 1
                }
            }
        }
    }
}
