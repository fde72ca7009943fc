pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The actions of one category: its name, its position, the paused-lock
// note, then the action rows of `view` (categoryActionItems); a usable row
// answers its action, a disabled one takes no focus and does nothing. The
// first usable row has the focus.
FocusScope {
    id: dialog
    objectName: "category-actions"
    property categoryActionsView view
    property var choose: null

    implicitHeight: column.implicitHeight
    focus: true

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: parent.width
            spacing: 8
            KitText {
                objectName: "category-actions-title"
                width: parent.width
                content: dialog.view.name
                style: Theme.titleLargeStyle
                maximumLineCount: 3
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
            KitText {
                objectName: "category-actions-position"
                width: parent.width
                content: dialog.view.positionLine
                style: Theme.mutedBodyStyle
                horizontalAlignment: Text.AlignLeft
            }
            KitText {
                objectName: "category-actions-note"
                visible: dialog.view.note !== ""
                width: parent.width
                content: dialog.view.note
                style: Theme.captionStyle
                maximumLineCount: 3
                horizontalAlignment: Text.AlignLeft
            }
            Item {
                width: 1
                height: 4
            }
            Repeater {
                model: dialog.view.items
                FocusSurface {
                    id: item
                    required property categoryActionItem modelData
                    required property int index
                    objectName: "category-actions-" + item.modelData.key
                    width: column.width
                    height: Math.max(52, texts.implicitHeight + 20)
                    radius: 14
                    fill: Theme.surfaceContainerLow
                    enabled: item.modelData.enabled
                    activate: item.modelData.enabled ? () => dialog.choose(item.modelData.action) : null
                    focus: item.index === dialog.view.initialIndex
                    Accessible.role: Accessible.Button
                    Accessible.name: item.modelData.label
                    Accessible.ignored: !item.modelData.enabled

                    KitIcon {
                        id: icon
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24
                        height: 24
                        name: item.modelData.icon
                        color: item.modelData.iconColor
                    }
                    Column {
                        id: texts
                        anchors.left: icon.right
                        anchors.leftMargin: 14
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        KitText {
                            objectName: item.objectName + "-label"
                            width: parent.width
                            content: item.modelData.label
                            style: Theme.labelStyle
                            maximumLineCount: 2
                            horizontalAlignment: Text.AlignLeft
                        }
                        KitText {
                            objectName: item.objectName + "-detail"
                            visible: item.modelData.detail !== ""
                            width: parent.width
                            content: item.modelData.detail
                            style: Theme.captionStyle
                            maximumLineCount: 4
                            horizontalAlignment: Text.AlignLeft
                        }
                    }
                }
            }
        }
    }
}
