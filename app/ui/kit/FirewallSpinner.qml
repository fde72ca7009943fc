import QtQuick
import Torvel

// The firewall dialog's 20 px progress ring: it turns, or stands still at
// 72 % of a turn when motion is reduced.
ProgressRing {
    id: spinner
    implicitWidth: 20
    implicitHeight: 20
    width: implicitWidth
    height: implicitHeight
    strokeWidth: 2.5
    color: Theme.primary
    trackColor: Theme.hairline
    progress: Theme.reduceMotion ? 0.72 : 0.25
    RotationAnimator on rotation {
        running: !Theme.reduceMotion && spinner.visible
        from: 0
        to: 360
        duration: 1000
        loops: Animation.Infinite
    }
}
