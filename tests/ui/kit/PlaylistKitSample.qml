import QtQuick
import Torvel

// The playlist screens' display controls in their states: badges of three
// sizes filled and not, chips with and without icon, a card that gains a
// tone, a message panel with features and a chip, a page header with its
// Back button, and the destructive button.
FocusScope {
    id: sample
    anchors.fill: parent
    property bool toned: false

    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 32
        Column {
            id: column
            x: 16
            y: 16
            width: sample.width - 32
            spacing: 16
            BackHeader {
                objectName: "kit-back-header"
                width: parent.width
                title: "Account"
                subtitle: "Harbor TV · panel.example.com"
            }
            Row {
                spacing: 12
                IconBadge {
                    objectName: "kit-badge-64"
                    size: 64
                    icon: "server"
                    tone: Theme.Brand
                    filled: true
                }
                IconBadge {
                    objectName: "kit-badge-63"
                    size: 63
                    icon: "link"
                    tone: Theme.Accent
                }
                IconBadge {
                    objectName: "kit-badge-48"
                    size: 48
                    icon: "file"
                    tone: Theme.Success
                }
                IconBadge {
                    objectName: "kit-badge-40"
                    size: 40
                    icon: "lock"
                    tone: Theme.Danger
                }
            }
            Row {
                spacing: 8
                StatusChip {
                    objectName: "kit-chip-icon"
                    label: "Active"
                    icon: "checkCircle"
                    tone: Theme.Success
                    filled: true
                }
                StatusChip {
                    objectName: "kit-chip-plain"
                    label: "Active"
                    tone: Theme.Brand
                }
                StatusChip {
                    objectName: "kit-chip-danger"
                    label: "Login refused"
                    icon: "lock"
                    tone: Theme.Danger
                }
            }
            ToneCard {
                objectName: "kit-tone-card"
                width: parent.width
                height: implicitHeight
                padding: 16
                tone: sample.toned ? Theme.Accent : -1
                KitText {
                    width: 300
                    content: "A card that gains a tone"
                    style: Theme.bodyStyle
                }
            }
            MessagePanel {
                objectName: "kit-message-panel"
                width: parent.width
                height: 360
                compact: true
                icon: "liveTv"
                title: "Watch live TV, movies and series"
                message: "Bring the playlist your provider gave you."
                features: [{
                        "icon": "server",
                        "text": "Xtream logins"
                    }, {
                        "icon": "link",
                        "text": "M3U links and files"
                    }]
                chipLabel: "Secure"
                chipIcon: "lock"
            }
            DangerButton {
                objectName: "kit-danger"
                label: "Remove"
                icon: "delete"
                action: () => sample.toned = !sample.toned
            }
        }
    }
}
