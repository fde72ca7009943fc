import QtQuick
import Torvel

// A rounded chip of a tab row: the icon (not when compact), the label and,
// when a count is given, the count in a small badge (999+ from 1,000, left
// to right in every language). Selected chips take the accent look. At
// least 48 high; 12 of space at each side when compact, else 16. Without an
// action it is drawn at 38 % and ignores activation.
FocusSurface {
    id: chip
    property string label
    // A number, or undefined for none.
    property var count: undefined
    property string icon: ""
    property bool selected: false
    property var action: null
    property bool autofocus: false
    property bool compact: false
    readonly property string countText: Kit.countChipText(chip.count)
    readonly property bool iconShown: !chip.compact && chip.icon !== ""
    readonly property real sidePadding: chip.compact ? 12 : 16
    readonly property color ink: chip.selected ? Theme.toneInk(Theme.Accent) : Theme.onSurface

    enabled: typeof chip.action === "function"
    activate: chip.enabled ? chip.action : null
    focus: chip.autofocus && chip.enabled
    radius: 999
    fill: chip.selected ? Theme.toneFill(Theme.Accent) : Theme.surfaceContainerLow
    implicitWidth: content.implicitWidth + 2 * chip.sidePadding
    implicitHeight: Math.max(48, content.implicitHeight + 16)

    Accessible.role: Accessible.PageTab
    Accessible.name: Kit.countChipAccessibleName(chip.label, chip.count)
    Accessible.selected: chip.selected

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: chip.selected ? Theme.toneColor(Theme.Accent) : Theme.outline
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 8
        KitIcon {
            objectName: chip.objectName !== "" ? chip.objectName + "-icon" : ""
            visible: chip.iconShown
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: chip.iconShown ? chip.icon : "close"
            color: chip.ink
        }
        KitText {
            id: chipLabel
            objectName: chip.objectName !== "" ? chip.objectName + "-label" : ""
            anchors.verticalCenter: parent.verticalCenter
            content: chip.label
            style: Theme.labelStyle
            color: chip.ink
            maximumLineCount: 1
        }
        Rectangle {
            objectName: chip.objectName !== "" ? chip.objectName + "-count" : ""
            visible: chip.countText !== ""
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: countLabel.implicitWidth + 12
            implicitHeight: countLabel.implicitHeight + 4
            width: implicitWidth
            height: implicitHeight
            radius: height / 2
            color: chip.selected ? Theme.toneInk(Theme.Accent) : Theme.surfaceContainerHigh
            KitText {
                id: countLabel
                objectName: chip.objectName !== "" ? chip.objectName + "-count-text" : ""
                anchors.centerIn: parent
                content: chip.countText
                style: Theme.tagStyle
                color: chip.selected ? Theme.onPrimary : Theme.onSurfaceVariant
                maximumLineCount: 1
            }
        }
    }
}
