pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// What a backup about to be restored contains: the heading, the file's name
// (screen variant), the created and app lines, the pills, the five counts
// and the notes, on the brand's tint. The LAN variant lays the counts out at
// a fixed width.
Rectangle {
    id: card
    required property backupContentsView view
    property bool lan: false
    width: parent ? parent.width : 0
    height: column.height + 32
    radius: 20
    color: "transparent"
    GradientFill {
        anchors.fill: parent
        radius: 20
        gradient: Theme.brandTintGradient
        mirrored: card.LayoutMirroring.enabled
    }
    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 8
        KitText {
            objectName: card.objectName + "-heading"
            width: parent.width
            content: card.view.heading
            style: Theme.titleStyle
        }
        KitText {
            objectName: card.objectName + "-file"
            visible: !card.lan && card.view.fileName !== ""
            width: parent.width
            content: card.view.fileName
            style: Theme.bodyStyle
        }
        KitText {
            objectName: card.objectName + "-created"
            width: parent.width
            content: card.view.createdLine
            style: Theme.captionStyle
            color: Theme.onSurfaceVariant
        }
        KitText {
            objectName: card.objectName + "-app"
            width: parent.width
            content: card.view.appLine
            style: Theme.captionStyle
            color: Theme.onSurfaceVariant
        }
        Flow {
            width: parent.width
            spacing: 8
            StatusPill {
                objectName: card.objectName + "-protection"
                label: card.view.protectionText
                icon: card.view.encrypted ? "lock" : "keyOff"
                color: card.view.encrypted ? Theme.secondary : Theme.error
            }
            StatusPill {
                objectName: card.objectName + "-parental"
                visible: card.view.parentalText !== ""
                label: card.view.parentalText
                icon: "shield"
            }
            StatusPill {
                objectName: card.objectName + "-settings"
                visible: card.view.settingsText !== ""
                label: card.view.settingsText
                icon: "tune"
            }
        }
        BackupCountGrid {
            objectName: card.objectName + "-counts"
            width: parent.width
            tiles: card.view.tiles
            unbounded: card.lan
        }
        Repeater {
            model: card.view.notes
            KitText {
                id: note
                required property string modelData
                required property int index
                objectName: card.objectName + "-note-" + note.index
                width: column.width
                content: note.modelData
                style: Theme.captionStyle
                color: Theme.error
            }
        }
    }
}
