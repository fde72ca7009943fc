pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The connection help: the heading, the explanation, the tips and the two
// buttons. Narrow: one column with the buttons under it. Wide: the address
// and code box with the buttons stacked on the left (two parts), the
// heading and tips on the right (three parts).
Rectangle {
    id: panel
    property string addressLabel
    property string codeLabel
    property string title
    property string text
    property string typeOnTvLabel
    property string backLabel
    // Each a lanHelpTip.
    property var tips: []
    property string address
    property string code
    property bool wide: false
    property bool typeOnTv: false
    property var typeAction: null
    property var backAction: null
    implicitHeight: (panel.wide ? Math.max(leftColumn.implicitHeight, textColumn.implicitHeight) : textColumn.implicitHeight + buttonsNarrow.implicitHeight + 16) + 48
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
        id: leftColumn
        visible: panel.wide
        x: panel.LayoutMirroring.enabled ? panel.width - width - 24 : 24
        y: 24
        width: (panel.width - 72) * 2 / 5
        spacing: 12
        Rectangle {
            visible: panel.address !== "" && panel.code !== ""
            width: parent.width
            height: box.implicitHeight + 24
            radius: 16
            color: Theme.withAlpha(Theme.blue, 0.08)
            Column {
                id: box
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 4
                Row {
                    spacing: 6
                    KitIcon {
                        width: 16
                        height: 16
                        name: "keyboard"
                        color: Theme.blue
                    }
                    KitText {
                        content: panel.addressLabel.toUpperCase()
                        style: Theme.captionStyle
                    }
                }
                KitText {
                    width: parent.width
                    content: L10n.texts.isolateLtr(panel.address)
                    maximumLineCount: 2
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 10
                    style: Theme.titleStyle
                }
                KitText {
                    content: panel.codeLabel.toUpperCase()
                    style: Theme.captionStyle
                }
                KitText {
                    width: parent.width
                    content: L10n.texts.isolateLtr(panel.code)
                    maximumLineCount: 2
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 10
                    style: Theme.titleLargeStyle
                }
            }
        }
        Column {
            visible: panel.wide
            spacing: 12
            PrimaryPillButton {
                objectName: panel.wide ? "pairing-help-type-on-tv" : ""
                visible: panel.typeOnTv
                label: panel.typeOnTvLabel
                icon: "keyboard"
                action: panel.typeAction
            }
            SecondaryPillButton {
                objectName: panel.wide ? "pairing-help-back" : ""
                label: panel.backLabel
                icon: "qrCode"
                action: panel.backAction
            }
        }
    }

    Column {
        id: textColumn
        x: panel.wide ? (panel.LayoutMirroring.enabled ? 24 : panel.width - width - 24) : 24
        y: 24
        width: panel.wide ? (panel.width - 72) * 3 / 5 : panel.width - 48
        spacing: 12
        Row {
            spacing: 12
            Item {
                width: 40
                height: 40
                GradientFill {
                    anchors.fill: parent
                    radius: 20
                    gradient: Theme.brandTintGradient
                }
                KitIcon {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    name: "help"
                    color: Theme.violet
                }
            }
            KitText {
                objectName: "pairing-help-title"
                anchors.verticalCenter: parent.verticalCenter
                width: textColumn.width - 52
                content: panel.title
                maximumLineCount: 2
                style: Theme.titleStyle
                Accessible.role: Accessible.Heading
            }
        }
        KitText {
            width: parent.width
            content: panel.text
            maximumLineCount: 4
            style: Theme.mutedBodyStyle
        }
        Repeater {
            model: panel.tips
            Row {
                id: tip
                required property lanHelpTip modelData
                required property int index
                objectName: "pairing-help-tip-" + tip.modelData.icon
                width: textColumn.width
                spacing: 10
                Rectangle {
                    width: 32
                    height: 32
                    radius: 16
                    color: Theme.withAlpha(Theme.blue, 0.12)
                    KitIcon {
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        name: tip.modelData.icon
                        color: Theme.blue
                    }
                }
                KitText {
                    width: tip.width - 42
                    anchors.verticalCenter: parent.verticalCenter
                    content: tip.modelData.text
                    maximumLineCount: 5
                    style: Theme.bodyStyle
                }
            }
        }
    }

    Flow {
        id: buttonsNarrow
        visible: !panel.wide
        x: 24
        y: textColumn.y + textColumn.implicitHeight + 16
        width: panel.width - 48
        spacing: 12
        PrimaryPillButton {
            objectName: panel.wide ? "" : "pairing-help-type-on-tv"
            visible: panel.typeOnTv
            label: panel.typeOnTvLabel
            icon: "keyboard"
            action: panel.typeAction
        }
        SecondaryPillButton {
            objectName: panel.wide ? "" : "pairing-help-back"
            label: panel.backLabel
            icon: "qrCode"
            action: panel.backAction
        }
    }
}
