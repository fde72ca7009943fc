pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The rows of a choice dialog (the sort menu, a setting's picker): a
// vertical FocusList of dialogChoiceRow values, the checked row marked by a
// filled radio in the primary colour; the row at `initialIndex` takes the
// focus. Activating a row calls `choose(index)`.
FocusScope {
    id: menu
    objectName: "sort-menu"
    property var rows: []
    property int initialIndex: 0
    property var choose: null
    focus: true
    implicitHeight: Math.min(396, list.padding * 2 + menu.rows.length * (list.itemExtent + list.spacing))

    FocusList {
        id: list
        objectName: "sort-menu-list"
        anchors.fill: parent
        focus: true
        model: menu.rows
        itemExtent: 56
        spacing: 8
        padding: 8
        insetRows: true
        initialIndex: menu.initialIndex
        activate: index => {
            if (menu.choose)
                menu.choose(index);
        }
        delegate: FocusCell {
            id: row
            required property dialogChoiceRow modelData
            objectName: "sort-menu-row-" + index
            radius: 12
            fill: "transparent"
            Accessible.role: Accessible.RadioButton
            Accessible.name: row.modelData.label
            Accessible.checked: row.modelData.checked
            Row {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 12
                KitIcon {
                    objectName: row.objectName + "-radio"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    name: row.modelData.checked ? "radioOn" : "radioOff"
                    color: row.modelData.checked ? Theme.primary : Theme.onSurfaceVariant
                }
                KitText {
                    objectName: row.objectName + "-label"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 36
                    content: row.modelData.label
                    style: Theme.bodyStyle
                    maximumLineCount: 2
                    horizontalAlignment: Text.AlignLeft
                }
            }
        }
    }
}
