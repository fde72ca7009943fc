import QtQuick
import Torvel

// The activity under the address: a mark and the text. Connected is a
// green pill, a check under way a blue one with a spinner (an hourglass
// when motion is reduced), a failure a full-width coral box.
Rectangle {
    id: line
    // The object name, after the activity's kind.
    property string key
    property int tone: LanTones.Progress
    property string text
    readonly property bool error: line.tone === LanTones.Error
    readonly property color ink: line.tone === LanTones.Success ? Theme.green : line.error ? Theme.coral : Theme.blue
    objectName: line.key
    radius: line.error ? 12 : height / 2
    color: Theme.withAlpha(line.ink, 0.12)
    // The mark, the gap and the whole text inside the padding: a pill as
    // wide as its text (a column lays out no item without a width).
    implicitWidth: 14 + 20 + 8 + label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 20
    height: implicitHeight

    Row {
        id: row
        x: line.LayoutMirroring.enabled ? line.width - width - 14 : 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Item {
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter
            KitIcon {
                objectName: "pairing-activity-mark"
                anchors.fill: parent
                visible: line.tone !== LanTones.Progress || Theme.reduceMotion
                name: line.tone === LanTones.Success ? "checkCircle" : line.error ? "error" : "hourglass"
                color: line.ink
            }
            FirewallSpinner {
                objectName: "pairing-activity-spinner"
                anchors.centerIn: parent
                visible: line.tone === LanTones.Progress && !Theme.reduceMotion
                color: line.ink
            }
        }
        KitText {
            id: label
            objectName: "pairing-activity-text"
            width: Math.min(implicitWidth, line.width - 56)
            anchors.verticalCenter: parent.verticalCenter
            content: line.text
            maximumLineCount: 4
            style: Theme.labelStyle
        }
    }
}
