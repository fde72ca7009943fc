pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// A guide page's frame: the content fills it; the page's replay notice
// stands over it, centred, 16 from the sides and the bottom, while there is
// one; its Close clears the notice.
Item {
    id: frame
    property ReplayNoticeController notice: null
    default property alias content: contentHolder.data

    Item {
        id: contentHolder
        anchors.fill: parent
    }
    Repeater {
        model: frame.notice !== null ? 1 : 0
        ReplayIssueCard {
            objectName: "guide-notice"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            width: Math.min(516, frame.width - 32)
            controller: frame.notice
        }
    }
}
