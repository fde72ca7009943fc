import QtQuick
import Torvel

// The address and the code to type, beside the code's countdown ring and
// "New code".
Rectangle {
    id: panel
    property string addressLabel
    property string codeLabel
    property string address
    property string code
    property bool wide: false
    property real fraction: 0
    property bool urgent: false
    property string clock
    property string ringName
    property string newCodeLabel
    property var newCode: null
    implicitHeight: Math.max(left.implicitHeight, right.implicitHeight) + 40
    height: implicitHeight
    radius: 24
    color: Theme.surfaceContainerLowest
    ShadowBox {
        anchors.fill: parent
        z: -1
        token: "cardShadow"
        radius: 24
    }
    Column {
        id: left
        x: panel.LayoutMirroring.enabled ? panel.width - width - 20 : 20
        y: 20
        width: parent.width - right.width - 60
        spacing: 4
        KitText {
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            content: panel.addressLabel.toUpperCase()
            style: Theme.captionStyle
            font.letterSpacing: 1
        }
        KitText {
            objectName: "pairing-address"
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            content: L10n.texts.isolateLtr(panel.address)
            maximumLineCount: 2
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            style: Theme.titleStyle
        }
        Item {
            width: 1
            height: 8
        }
        KitText {
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            content: panel.codeLabel.toUpperCase()
            style: Theme.captionStyle
            font.letterSpacing: 1
        }
        KitText {
            objectName: "pairing-code"
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            content: L10n.texts.isolateLtr(panel.code)
            maximumLineCount: 2
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 12
            style: Theme.sectionTitleStyle
            font.pixelSize: Math.round((Theme.sectionTitleStyle.font.pixelSize > 0 ? Theme.sectionTitleStyle.font.pixelSize : 36) * (panel.wide ? 1 : 0.86))
            font.weight: Font.ExtraBold
            font.letterSpacing: 4
        }
    }
    Column {
        id: right
        x: panel.LayoutMirroring.enabled ? 20 : panel.width - width - 20
        y: 20
        spacing: 8
        PairingCountdownRing {
            anchors.horizontalCenter: parent.horizontalCenter
            diameter: panel.wide ? 92 : 76
            fraction: panel.fraction
            urgent: panel.urgent
            clock: panel.clock
            accessibleName: panel.ringName
        }
        PairingLinkButton {
            objectName: "pairing-new-code"
            anchors.horizontalCenter: parent.horizontalCenter
            label: panel.newCodeLabel
            icon: "refresh"
            activate: panel.newCode
        }
    }
}
