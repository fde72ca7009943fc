import QtQuick
import Torvel

// A centred column (at most 520 wide): the icon in a circle tinted by the
// tone, the title, the message, an optional green chip, and the buttons.
// The primary button takes the focus first on a television.
Item {
    id: panel
    property pairingPanelView view
    property var runAction: null
    property bool tv: false
    objectName: panel.view.key
    implicitHeight: column.implicitHeight + 48

    Column {
        id: column
        width: Math.min(520, panel.width - 32)
        anchors.horizontalCenter: parent.horizontalCenter
        y: 24
        spacing: 16
        Item {
            width: 96
            height: 96
            anchors.horizontalCenter: parent.horizontalCenter
            GradientFill {
                anchors.fill: parent
                radius: 48
                visible: panel.view.tone !== LanTones.Success
                gradient: panel.view.tone === LanTones.Error ? Theme.alertTintGradient : Theme.brandTintGradient
            }
            Rectangle {
                anchors.fill: parent
                radius: 48
                visible: panel.view.tone === LanTones.Success
                gradient: Gradient {
                    GradientStop {
                        position: 0
                        color: Theme.withAlpha(Theme.green, 0.2)
                    }
                    GradientStop {
                        position: 1
                        color: Theme.withAlpha(Theme.blue, 0.16)
                    }
                }
            }
            KitIcon {
                objectName: "pairing-panel-icon"
                anchors.centerIn: parent
                width: 44
                height: 44
                name: panel.view.icon
                color: panel.view.tone === LanTones.Success ? Theme.green : panel.view.tone === LanTones.Error ? Theme.coral : Theme.violet
            }
        }
        KitText {
            objectName: "pairing-panel-title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            content: panel.view.title
            maximumLineCount: 3
            style: Theme.headlineStyle
            Accessible.role: Accessible.Heading
        }
        KitText {
            objectName: "pairing-panel-message"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            content: panel.view.message
            maximumLineCount: 6
            style: Theme.mutedBodyStyle
        }
        Rectangle {
            objectName: "pairing-panel-detail"
            visible: panel.view.detail !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(detailText.implicitWidth + 28, parent.width)
            height: detailText.implicitHeight + 14
            // A pill for one line; a rounded box for the lines of a summary.
            radius: detailText.lineCount > 1 ? 16 : height / 2
            color: Theme.withAlpha(Theme.green, 0.14)
            KitText {
                id: detailText
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 28)
                content: panel.view.detail
                horizontalAlignment: Text.AlignHCenter
                style: Theme.labelBoldStyle
                color: Theme.green
            }
        }
        Flow {
            width: parent.width
            spacing: 12
            leftPadding: Math.max(0, (width - implicitButtons.width) / 2)
            rightPadding: leftPadding
            Item {
                id: implicitButtons
                visible: false
                width: primary.implicitWidth + (secondary.visible ? secondary.implicitWidth + 12 : 0)
                height: 1
            }
            PrimaryPillButton {
                id: primary
                objectName: "pairing-panel-primary"
                Nav.opens: true
                label: panel.view.primaryLabel
                icon: panel.view.primaryIcon
                autofocus: panel.tv
                action: () => panel.runAction(panel.view.primaryAction)
            }
            SecondaryPillButton {
                id: secondary
                objectName: "pairing-panel-secondary"
                visible: panel.view.secondaryLabel !== ""
                label: panel.view.secondaryLabel
                icon: panel.view.secondaryIcon
                action: () => panel.runAction(panel.view.secondaryAction)
            }
        }
    }
}
