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
    readonly property real markerSpace: notice.busy || notice.icon !== "" ? 20 + 8 : 0
    readonly property real naturalWidth: Math.ceil(metrics.advanceWidth) + 2
    readonly property real textWidth: Math.max(0, Math.min(notice.naturalWidth, notice.width - 32 - notice.markerSpace))
    readonly property real contentLeft: (notice.width - notice.markerSpace - notice.textWidth) / 2
    readonly property bool mirrored: notice.LayoutMirroring.enabled
    implicitWidth: notice.markerSpace + notice.naturalWidth + 32
    implicitHeight: Math.max(36, noticeText.height + 12)

    TextMetrics {
        id: metrics
        font: Theme.labelStyle.font
        text: notice.text
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: notice.busy ? Theme.surfaceContainerLowest : Theme.withAlpha(Theme.error, 0.12)
    }
    // The marker, then the text, in the reading direction.
    Item {
        id: marker
        visible: notice.markerSpace > 0
        width: 20
        height: 20
        x: notice.mirrored ? notice.width - notice.contentLeft - 20 : notice.contentLeft
        anchors.verticalCenter: parent.verticalCenter
        ProgressRing {
            id: spinner
            objectName: notice.objectName !== "" ? notice.objectName + "-spinner" : ""
            visible: notice.busy
            anchors.fill: parent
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
            anchors.fill: parent
            name: notice.icon
            color: notice.ink
        }
    }
    KitText {
        id: noticeText
        objectName: notice.objectName !== "" ? notice.objectName + "-text" : ""
        width: notice.textWidth
        x: notice.mirrored ? notice.contentLeft : notice.contentLeft + notice.markerSpace
        anchors.verticalCenter: parent.verticalCenter
        content: notice.text
        style: Theme.labelStyle
        color: notice.ink
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 2
    }
}
