pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// A row of the categories screen: the position badge, the name (plain text,
// by its first strong letter), the item count and the chips; the moving row
// is highlighted. Off a television it ends with "Move up", "Move down" and
// "More actions"; on a television with one icon.
FocusCell {
    id: row
    required property real categoryId
    required property string name
    required property bool hiddenFlag
    required property bool moving
    property ManageCategoriesPage state_
    property bool tv: false
    property int revision: 0
    property manageCategoriesLabels labels
    property categoryRowLook noLook
    readonly property categoryRowLook look: row.state_ ? row.state_.rowLook(row.index, L10n.texts, row.revision) : row.noLook
    readonly property int count: row.state_ ? row.state_.rows.count : 0
    readonly property string key: "categories-row-" + row.categoryId

    objectName: row.key
    radius: 16
    fill: row.moving ? Theme.withAlpha(Theme.primary, 0.10) : Theme.surfaceContainerLowest
    shadowToken: "cardShadow"
    opacity: row.look.opacity
    Accessible.role: Accessible.Button
    Accessible.name: row.look.spokenLabel
    Accessible.selected: row.moving
    Behavior on opacity {
        NumberAnimation {
            duration: Theme.motion(120)
        }
    }
    Behavior on fill {
        ColorAnimation {
            duration: Theme.motion(120)
        }
    }

    Rectangle {
        id: badge
        objectName: row.key + "-badge"
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        radius: 22
        color: row.moving ? Theme.primary : Theme.surfaceContainerHigh
        KitText {
            objectName: row.key + "-position"
            anchors.centerIn: parent
            width: parent.width - 4
            content: row.look.badge
            style: Theme.labelBoldStyle
            color: row.moving ? Theme.onPrimary : Theme.onSurface
            horizontalAlignment: Text.AlignHCenter
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            maximumLineCount: 1
        }
    }
    Column {
        anchors.left: badge.right
        anchors.leftMargin: 14
        anchors.right: trailing.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        // A provider's name, laid out by its first strong letter.
        Text {
            objectName: row.key + "-name"
            width: parent.width
            text: row.look.displayName
            textFormat: Text.PlainText
            font: Theme.titleStyle.font
            color: Theme.titleStyle.color
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 2
            horizontalAlignment: Text.AlignLeft
        }
        // As wide as the column, so that it starts at the start edge.
        Row {
            width: parent.width
            spacing: 8
            KitText {
                objectName: row.key + "-count"
                height: 28
                verticalAlignment: Text.AlignVCenter
                content: row.look.countText
                style: Theme.captionStyle
                maximumLineCount: 1
            }
            Repeater {
                model: row.look.chips
                StatusPill {
                    required property categoryChip modelData
                    objectName: row.key + "-chip-" + modelData.key
                    label: modelData.label
                    icon: modelData.icon
                    color: modelData.color
                }
            }
        }
    }
    // Presses on the buttons stay theirs: the row under them is not activated.
    MouseArea {
        anchors.fill: trailing
        visible: !row.tv
    }
    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        HeaderAction {
            objectName: row.key + "-up"
            visible: !row.tv
            icon: "arrowUp"
            label: row.labels.moveUp
            action: row.index > 0 && row.state_ ? () => row.state_.moveRow(row.index, true) : null
        }
        HeaderAction {
            objectName: row.key + "-down"
            visible: !row.tv
            icon: "arrowDown"
            label: row.labels.moveDown
            action: row.index < row.count - 1 && row.state_ ? () => row.state_.moveRow(row.index, false) : null
        }
        HeaderAction {
            objectName: row.key + "-more"
            visible: !row.tv
            icon: "moreHoriz"
            label: row.labels.moreActions
            action: row.state_ ? () => row.state_.openActions(row.index) : null
        }
        KitIcon {
            objectName: row.key + "-trailing"
            visible: row.tv
            width: 24
            height: 24
            name: row.moving ? "swap" : "moreHoriz"
            color: row.moving ? Theme.primary : Theme.onSurfaceVariant
        }
    }
}
