import QtQuick
import Torvel

// The title bar of a settings-style page: Back, the title (the page title
// style, larger and bolder from 840 px) with its subtitle, and the actions
// beside it when wide, else under it. All of it is the page's chrome: the
// page opens on its body.
Item {
    id: bar
    property string title: ""
    property string subtitle: ""
    property bool backAutofocus: false
    default property alias actions: actionFlow.data
    readonly property bool wide: Kit.pageTitleBarWide(bar.width)
    Nav.chrome: true
    readonly property bool hasActions: actionFlow.children.length > 0
    // The actions side by side, 12 apart.
    readonly property real actionsWidth: {
        let sum = 0;
        for (let i = 0; i < actionFlow.children.length; ++i)
            sum += actionFlow.children[i].width + (i > 0 ? 12 : 0);
        return sum;
    }

    implicitHeight: bar.wide || !bar.hasActions ? row.height : row.height + 16 + actionFlow.height

    Row {
        id: row
        width: bar.width
        spacing: 16
        BackCircleButton {
            id: back
            objectName: bar.objectName !== "" ? bar.objectName + "-back" : ""
            anchors.verticalCenter: parent.verticalCenter
            autofocus: bar.backAutofocus
        }
        Column {
            id: titles
            anchors.verticalCenter: parent.verticalCenter
            width: bar.wide && bar.hasActions ? Math.max(0, bar.width - back.width - 16 - 16 - actionFlow.width)
                                              : bar.width - back.width - 16
            spacing: 4
            KitText {
                objectName: bar.objectName !== "" ? bar.objectName + "-title" : ""
                width: parent.width
                content: bar.title
                style: Theme.pageTitleStyle(bar.wide)
                maximumLineCount: 2
                horizontalAlignment: Text.AlignLeft
                Accessible.role: Accessible.Heading
            }
            KitText {
                width: parent.width
                visible: bar.subtitle !== ""
                content: bar.subtitle
                style: Theme.mutedBodyStyle
                maximumLineCount: 2
                horizontalAlignment: Text.AlignLeft
            }
        }
    }
    Flow {
        id: actionFlow
        objectName: bar.objectName !== "" ? bar.objectName + "-actions" : ""
        x: bar.wide ? (bar.LayoutMirroring.enabled ? 0 : bar.width - width) : 0
        y: bar.wide ? (row.height - height) / 2 : row.height + 16
        width: bar.wide ? Math.min(bar.actionsWidth, bar.width / 2) : bar.width
        spacing: 12
    }
}
