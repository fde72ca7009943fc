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

    implicitHeight: Math.max(titleText.implicitHeight, lead.height, trail.height)
    implicitWidth: lead.width + line.leadingGap + titleText.implicitWidth + line.trailingGap + trail.width

    Row {
        anchors.fill: parent
        Loader {
            id: lead
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: line.leading
            width: item ? Math.min(implicitWidth, Kit.inlineLeadingMaxWidth(line.width, line.trailing !== null)) : 0
            height: item ? implicitHeight : 0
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
            width: Math.max(0, line.width - lead.width - line.leadingGap - line.trailingGap - trail.width)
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
            width: item ? Math.min(implicitWidth, Kit.inlineTrailingMaxWidth(line.width)) : 0
            height: item ? implicitHeight : 0
        }
    }
}
