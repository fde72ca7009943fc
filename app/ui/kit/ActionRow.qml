import QtQuick
import Torvel

// A switch row: activating it anywhere (the switch included) calls
// `changed` with the negation of `value`.
SettingsRowFrame {
    id: row
    property bool value: false
    property var changed: null

    tappable: true
    stacked: false
    action: typeof row.changed === "function" ? () => row.changed(!row.value) : null
    Accessible.role: Accessible.CheckBox
    Accessible.checked: row.value
    Accessible.checkable: true

    SettingsSwitch {
        objectName: row.objectName + "-switch"
        checked: row.value
        anchors.right: parent ? parent.right : undefined
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    }
}
