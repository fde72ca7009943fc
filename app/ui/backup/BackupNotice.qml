pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// A notice of the backup screen: a box tinted and outlined in its tone's
// colour with the icon in a tile beside the title, the protection pill
// when given, one line per text and the one action when given.
Rectangle {
    id: notice
    required property backupNoticeView view
    property var action: null
    // The notice can hold the focus itself (the result of an action whose
    // control is gone), drawn by its outline.
    property bool focusable: false
    readonly property color toneColor: notice.view.danger ? Theme.error : Theme.secondary

    visible: notice.view.shown
    width: parent ? parent.width : 0
    height: visible ? body.height + 32 : 0
    radius: 16
    color: Qt.rgba(notice.toneColor.r, notice.toneColor.g, notice.toneColor.b, 0.08)
    border.width: notice.activeFocus ? 3 : 1
    border.color: notice.activeFocus ? Theme.focusRing : notice.toneColor
    activeFocusOnTab: notice.focusable && notice.visible
    Accessible.role: Accessible.StaticText
    Accessible.name: notice.view.title

    Row {
        id: body
        x: 16
        y: 16
        width: notice.width - 32
        spacing: 12
        IconTile {
            id: tile
            icon: notice.view.icon
            color: notice.toneColor
            diameter: 40
        }
        Column {
            width: parent.width - tile.width - 12
            spacing: 6
            KitText {
                objectName: notice.objectName + "-title"
                width: parent.width
                content: notice.view.title
                style: Theme.titleStyle
            }
            // The pill and the action each sit in a wrap, so that they
            // start on the writing direction's side like the texts.
            Flow {
                visible: notice.view.pillText !== ""
                width: parent.width
                StatusPill {
                    objectName: notice.objectName + "-pill"
                    label: notice.view.pillText
                    icon: notice.view.pillIcon
                    color: notice.view.pillDanger ? Theme.error : Theme.secondary
                }
            }
            Repeater {
                model: notice.view.lines
                KitText {
                    id: line
                    required property string modelData
                    required property int index
                    objectName: notice.objectName + "-line-" + line.index
                    width: parent.width
                    content: line.modelData
                    style: Theme.bodyStyle
                }
            }
            Flow {
                visible: notice.view.actionLabel !== ""
                width: parent.width
                PillButton {
                    objectName: notice.objectName + "-action"
                    primary: notice.view.actionPrimary
                    label: notice.view.actionLabel
                    icon: notice.view.actionIcon
                    action: notice.action
                }
            }
        }
    }
}
