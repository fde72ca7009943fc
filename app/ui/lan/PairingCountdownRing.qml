import QtQuick
import Torvel

// The ring of the code's validity: the fraction of 10 minutes left, blue,
// or the primary colour once 60 s or less are left, with the clock inside.
// Announced as one element.
Item {
    id: ring
    property real fraction: 0
    property bool urgent: false
    property string clock
    property string accessibleName
    property real diameter: 92
    width: diameter
    height: diameter
    Accessible.role: Accessible.Indicator
    Accessible.name: ring.accessibleName

    ProgressRing {
        anchors.fill: parent
        strokeWidth: 6
        progress: ring.fraction
        color: ring.urgent ? Theme.primary : Theme.blue
        trackColor: Theme.withAlpha(Theme.onSurface, 0.09)
    }
    KitText {
        objectName: "pairing-countdown"
        anchors.centerIn: parent
        width: ring.diameter - 32
        horizontalAlignment: Text.AlignHCenter
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 8
        content: ring.clock
        style: Theme.titleStyle
        color: ring.urgent ? Theme.primary : Theme.onSurface
    }
}
