import QtQuick
import Torvel

// The one-line status under the code dots: a 20-point marker and the text in
// a fully rounded pill. Busy: a small spinner in the accent colour on the
// plain surface; otherwise the icon in the error colour on a pill tinted
// 12 % with it. An empty text shows nothing.
Item {
    id: notice
    property string text: ""
    property string icon: ""
    property bool busy: false
    readonly property color ink: notice.busy ? Theme.accent : Theme.error

    visible: notice.text !== ""
    implicitWidth: row.implicitWidth + 32
    implicitHeight: Math.max(36, noticeText.implicitHeight + 12)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: notice.busy ? Theme.surfaceContainerLowest : Theme.withAlpha(Theme.error, 0.12)
    }
    Row {
        id: row
        anchors.centerIn: parent
        width: Math.min(implicitWidth, notice.width - 32)
        spacing: 8
        ProgressRing {
            id: spinner
            objectName: notice.objectName !== "" ? notice.objectName + "-spinner" : ""
            visible: notice.busy
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            strokeWidth: 2.5
            color: Theme.accent
            trackColor: Theme.withAlpha(Theme.accent, 0.2)
            progress: UiServices.reduceMotion ? 0.72 : 0.25
            RotationAnimator on rotation {
                running: !UiServices.reduceMotion && spinner.visible
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
            }
        }
        KitIcon {
            objectName: notice.objectName !== "" ? notice.objectName + "-icon" : ""
            visible: !notice.busy && notice.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: notice.icon
            color: notice.ink
        }
        KitText {
            id: noticeText
            objectName: notice.objectName !== "" ? notice.objectName + "-text" : ""
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, notice.width - 32 - 28)
            content: notice.text
            style: Theme.labelStyle
            color: notice.ink
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
