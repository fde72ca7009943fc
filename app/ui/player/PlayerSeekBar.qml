import QtQuick
import Torvel

// The seek bar: track, watched fill and thumb, the position with the
// watched percentage, and the duration. Laid out left to right in every
// language. Without `interactive` it only shows; a tap or a drag seeks
// through `seekAt(x, width)`.
Item {
    id: bar
    property real positionMs: 0
    property real durationMs: 0
    property bool interactive: true
    property var seekAt: null
    property PlayerPage screen: null
    // Whether the bar takes part in focus traversal now.
    property bool takesFocus: true
    readonly property real fraction: screen ? screen.seekFraction(positionMs, durationMs) : 0
    readonly property string percent: screen ? screen.percentText(positionMs, durationMs) : ""
    readonly property bool focused: interactive && track.activeFocus
    readonly property int motion: Theme.motion(120)
    property alias trackItem: track

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    implicitHeight: 48 + 4 + times.implicitHeight
    Accessible.name: screen ? screen.positionText(positionMs) : ""
    Accessible.description: screen ? screen.watchedText(L10n.texts, positionMs, durationMs) : ""

    Item {
        id: track
        objectName: bar.interactive ? "player-seek" : "player-seek-strip"
        width: parent.width
        height: 48
        activeFocusOnTab: bar.interactive && bar.takesFocus
        focus: false

        Rectangle {
            id: outline
            visible: bar.interactive
            anchors.fill: parent
            radius: height / 2
            color: "transparent"
            border.width: 3
            border.color: bar.focused ? Theme.focusRing : "transparent"
        }
        Rectangle {
            id: rail
            objectName: track.objectName + "-track"
            x: 0
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: bar.focused ? 10 : 6
            radius: height / 2
            color: Theme.overlayWhite26
            Behavior on height {
                NumberAnimation {
                    duration: bar.motion
                }
            }
        }
        Rectangle {
            id: fill
            objectName: track.objectName + "-fill"
            x: 0
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width * bar.fraction
            height: rail.height
            radius: height / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop {
                    position: 0
                    color: Theme.coral
                }
                GradientStop {
                    position: 1
                    color: Theme.pink
                }
            }
        }
        Rectangle {
            id: thumb
            objectName: track.objectName + "-thumb"
            readonly property real diameter: bar.focused || !bar.interactive ? 20 : 14
            width: diameter
            height: diameter
            radius: diameter / 2
            anchors.verticalCenter: parent.verticalCenter
            x: (parent.width - diameter) * bar.fraction
            color: bar.focused ? Theme.accent : Theme.playerOnOverlay
            border.width: 2
            border.color: Theme.playerKnobBorder
        }
        MouseArea {
            anchors.fill: parent
            enabled: bar.interactive
            onPressed: mouse => bar.seekAt && bar.seekAt(mouse.x, width)
            onPositionChanged: mouse => {
                if (pressed && bar.seekAt)
                    bar.seekAt(mouse.x, width)
            }
        }
    }
    Item {
        id: times
        anchors.top: track.bottom
        anchors.topMargin: 4
        width: parent.width
        implicitHeight: Math.max(position.implicitHeight, chip.implicitHeight)
        KitText {
            id: position
            objectName: track.objectName + "-position"
            x: 0
            anchors.verticalCenter: parent.verticalCenter
            content: bar.screen ? bar.screen.positionText(bar.positionMs) : ""
            style: Theme.labelStyle
            color: Theme.playerOnOverlay
        }
        Rectangle {
            id: chip
            objectName: track.objectName + "-percent"
            visible: bar.percent !== ""
            anchors.left: position.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: chipText.implicitWidth + 16
            implicitHeight: chipText.implicitHeight + 4
            width: implicitWidth
            height: implicitHeight
            radius: height / 2
            color: Theme.overlayAccentTint
            KitText {
                id: chipText
                objectName: chip.objectName + "-label"
                anchors.centerIn: parent
                content: bar.percent
                style: Theme.tagStyle
                color: Theme.accent
            }
        }
        KitText {
            objectName: track.objectName + "-duration"
            visible: bar.durationMs > 0
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            content: bar.screen ? bar.screen.positionText(bar.durationMs) : ""
            style: Theme.labelStyle
            color: Theme.overlayTextMuted
        }
    }
}
