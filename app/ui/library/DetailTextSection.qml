import QtQuick
import Torvel

// A titled text of a details page: the caption on one line, 4 px, then the
// body without a line limit, laid out in the direction of its own first
// strong letter (an Arabic plot reads right to left in an English page).
Column {
    id: section
    property string caption
    property string body

    readonly property bool bodyRightToLeft: DetailsKit.textDirection(section.body) === Qt.RightToLeft
    spacing: 4

    KitText {
        objectName: section.objectName !== "" ? section.objectName + "-caption" : ""
        width: section.width
        content: section.caption
        style: Theme.titleStyle
        maximumLineCount: 1
    }
    Text {
        objectName: section.objectName !== "" ? section.objectName + "-body" : ""
        width: section.width
        LayoutMirroring.enabled: false
        text: section.body
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: section.bodyRightToLeft ? Text.AlignRight : Text.AlignLeft
        font: Theme.bodyStyle.font
        color: Theme.bodyStyle.color
    }
}
