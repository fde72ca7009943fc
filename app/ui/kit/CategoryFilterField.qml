import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The category pane's filter: a filled, fully rounded field with a search
// icon, and a clear button while it holds text.
Rectangle {
    id: filter
    property string text: ""
    property string hint: ""
    property string clearLabel: ""
    readonly property alias field: input

    signal edited(string text)
    signal cleared

    implicitHeight: Math.max(48, input.implicitHeight + 8)
    radius: height / 2
    color: Theme.surfaceContainerHigh
    border.width: input.activeFocus ? 3 : 0
    border.color: Theme.blue

    KitIcon {
        id: searchIcon
        objectName: filter.objectName + "-icon"
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        name: "search"
        color: Theme.onSurfaceVariant
    }

    TvTextField {
        id: input
        objectName: filter.objectName !== "" ? filter.objectName + "-text" : ""
        anchors.left: searchIcon.right
        anchors.right: clear.visible ? clear.left : parent.right
        anchors.rightMargin: clear.visible ? 0 : 12
        anchors.verticalCenter: parent.verticalCenter
        leftPadding: 8
        rightPadding: 4
        text: filter.text
        placeholderText: filter.hint
        semanticLabel: filter.hint
        onEdited: value => filter.edited(value)
    }

    FocusSurface {
        id: clear
        objectName: filter.objectName + "-clear"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48
        radius: 24
        fill: "transparent"
        visible: filter.text !== ""
        activate: () => filter.cleared()
        Accessible.role: Accessible.Button
        Accessible.name: filter.clearLabel
        ToolTip.visible: clear.hovered
        ToolTip.text: filter.clearLabel
        KitIcon {
            anchors.centerIn: parent
            width: 20
            height: 20
            name: "close"
            color: Theme.onSurfaceVariant
        }
    }
}
