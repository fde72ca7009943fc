import QtQuick
import Torvel

// The next episode's countdown: a 72 px ring of the seconds left out of 10,
// moving to each new value in 200 ms (at once under reduced motion), with
// the number over it.
Item {
    id: countdown
    property int seconds: 0
    property int total: 10
    implicitWidth: 72
    implicitHeight: 72

    ProgressRing {
        objectName: "player-countdown-ring"
        anchors.fill: parent
        strokeWidth: 5
        color: Theme.accent
        trackColor: Theme.overlayWhite26
        progress: countdown.total > 0 ? Math.max(0, Math.min(1, countdown.seconds / countdown.total)) : 0
        Behavior on progress {
            NumberAnimation {
                duration: Theme.motion(200)
            }
        }
    }
    KitText {
        objectName: "player-countdown-seconds"
        anchors.centerIn: parent
        content: L10n.texts.isolateLtr(String(countdown.seconds))
        style: Theme.titleLargeStyle
        color: Theme.playerOnOverlay
    }
}
