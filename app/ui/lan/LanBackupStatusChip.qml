import QtQuick
import Torvel

// The LAN backup page's status under the address: a mark and the text on
// the tone's colour at 12 %. Success is a green pill with a check, progress
// a blue pill with a spinner (an hourglass when motion is reduced), both as
// wide as their text; an error a coral box of the full width.
Rectangle {
    id: chip
    // The object name, after the status's tone.
    property string key
    property int tone: LanTones.Progress
    property string text
    readonly property bool problem: chip.tone === LanTones.Error
    readonly property color ink: chip.tone === LanTones.Success ? Theme.green : chip.problem ? Theme.coral : Theme.blue
    objectName: chip.key
    radius: chip.problem ? 16 : height / 2
    color: Theme.withAlpha(chip.ink, 0.12)
    implicitWidth: 16 + 20 + 8 + label.implicitWidth + 16
    implicitHeight: Math.max(20, label.implicitHeight) + 16
    height: implicitHeight

    Row {
        x: chip.LayoutMirroring.enabled ? chip.width - width - 16 : 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Item {
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter
            KitIcon {
                objectName: "lan-backup-status-mark"
                anchors.fill: parent
                visible: chip.tone !== LanTones.Progress || Theme.reduceMotion
                name: chip.tone === LanTones.Success ? "checkCircle" : chip.problem ? "error" : "hourglass"
                color: chip.ink
            }
            FirewallSpinner {
                objectName: "lan-backup-status-spinner"
                anchors.centerIn: parent
                visible: chip.tone === LanTones.Progress && !Theme.reduceMotion
                color: chip.ink
            }
        }
        KitText {
            id: label
            objectName: "lan-backup-status-text"
            width: Math.min(implicitWidth, chip.width - 60)
            anchors.verticalCenter: parent.verticalCenter
            content: chip.text
            maximumLineCount: 4
            style: Theme.labelStyle
        }
    }
}
