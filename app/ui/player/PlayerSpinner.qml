import QtQuick
import Torvel

// The player's 48 px loading ring: it turns, or stands still at 72 % of a
// turn when motion is reduced.
ProgressRing {
    id: spinner
    implicitWidth: 48
    implicitHeight: 48
    width: implicitWidth
    height: implicitHeight
    strokeWidth: 4
    color: Theme.accent
    trackColor: Theme.overlayWhite26
    progress: Theme.reduceMotion ? 0.72 : 0.25
    RotationAnimator on rotation {
        running: !Theme.reduceMotion && spinner.visible
        from: 0
        to: 360
        duration: 1000
        loops: Animation.Infinite
    }
}
