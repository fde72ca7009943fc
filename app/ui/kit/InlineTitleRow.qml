import QtQuick
import Torvel

// One line of an optional leading part, a title and an optional trailing
// part, each one line with an ellipsis. The leading part takes at most 60 %
// of the width (40 % with a trailing part), the trailing part 30 %; the
// title takes the rest from the start edge.
Item {
    id: line
    property Component leading: null
    property string title: ""
    property Component trailing: null
    property var style: Theme.captionStyle

    readonly property bool hasTitle: line.title !== ""
    readonly property real leadingGap: line.leading && line.hasTitle ? 6 : 0
    readonly property real trailingGap: line.trailing && (line.hasTitle || line.leading) ? 6 : 0

    implicitHeight: Math.max(titleText.implicitHeight, lead.item ? lead.height : 0, trail.item ? trail.height : 0)
    implicitWidth: (lead.item ? lead.width : 0) + line.leadingGap + titleText.implicitWidth + line.trailingGap + (trail.item ? trail.width : 0)

    Row {
        anchors.fill: parent
        Loader {
            id: lead
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: line.leading
            readonly property real maximumWidth: Kit.inlineLeadingMaxWidth(line.width, line.trailing !== null)
            // The part keeps its own width up to the bound; the loader follows it.
            onLoaded: item.width = Qt.binding(() => Math.min(item.implicitWidth, lead.maximumWidth))
        }
        Item {
            width: line.leadingGap
            height: 1
        }
        KitText {
            id: titleText
            objectName: line.objectName !== "" ? line.objectName + "-title" : ""
            anchors.verticalCenter: parent.verticalCenter
            visible: line.hasTitle
            width: Math.max(0, line.width - (lead.item ? lead.width : 0) - line.leadingGap - line.trailingGap - (trail.item ? trail.width : 0))
            content: line.title
            style: line.style
            maximumLineCount: 1
        }
        Item {
            width: line.trailingGap
            height: 1
        }
        Loader {
            id: trail
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: line.trailing
            readonly property real maximumWidth: Kit.inlineTrailingMaxWidth(line.width)
            onLoaded: item.width = Qt.binding(() => Math.min(item.implicitWidth, trail.maximumWidth))
        }
    }
}
