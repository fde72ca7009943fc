pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The frame both guide pages stand in: it fills the page with the window's
// background and holds the content inside the safe area; the page's replay
// notice stands over it, centred, 16 from the sides and the bottom, while
// there is one; its Close clears the notice.
Item {
    id: frame
    property ReplayNoticeController notice: null
    default property alias content: contentHolder.data

    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }
    Item {
        id: safeArea
        anchors.fill: parent
        anchors.leftMargin: UiServices.safeLeft
        anchors.rightMargin: UiServices.safeRight
        anchors.topMargin: UiServices.safeTop
        anchors.bottomMargin: UiServices.safeBottom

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
                width: Math.min(516, safeArea.width - 32)
                controller: frame.notice
            }
        }
    }
}
