import QtQuick
import Torvel

// The page of a location that does not resolve: a broken-link icon, the
// title, the message, "Back" (focused first) and "Home".
FocusScope {
    id: page
    objectName: "invalid-link-page"
    property string screenName
    property string pageLocation

    InvalidLinkPage {
        id: actions
        pageLocation: page.pageLocation
        texts: L10n.texts
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width, 680) - 48
        spacing: 16

        Rectangle {
            objectName: "invalid-link-icon"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 80
            height: 80
            radius: 40
            color: Theme.secondaryContainer
            KitIcon {
                anchors.centerIn: parent
                width: 40
                height: 40
                name: "linkOff"
                color: Theme.secondary
            }
        }
        KitText {
            objectName: "invalid-link-title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            content: actions.title
            style: Theme.headlineStyle
            maximumLineCount: 3
        }
        KitText {
            objectName: "invalid-link-message"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            content: actions.message
            style: Theme.mutedBodyStyle
            maximumLineCount: 6
        }
        Item {
            width: 1
            height: 8
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            PrimaryPillButton {
                objectName: "invalid-link-back"
                label: actions.backLabel
                icon: "back"
                autofocus: true
                action: () => actions.back()
            }
            SecondaryPillButton {
                objectName: "invalid-link-home"
                label: actions.homeLabel
                icon: "home"
                action: () => actions.home()
            }
        }
    }
}
