pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// A message on a rounded card (radius 24, card shadow) with the alert or the
// brand tint: a circle with the primary gradient holding the icon, the
// title, the message, then the feature lines and the chip when given.
// Compact: padding 16, a 64 px circle, gaps of 16 and the title-large style;
// otherwise padding 24, a 72 px circle, gaps of 24, the headline style, and
// the column scrolls inside the card.
Item {
    id: panel
    property string icon: "liveTv"
    property string title: ""
    property string message: ""
    // Maps of icon and text.
    property var features: []
    property string chipLabel: ""
    property string chipIcon: ""
    property int chipTone: Theme.Brand
    property bool alert: false
    property bool compact: false
    readonly property real padding: panel.compact ? 16 : 24
    readonly property real gap: panel.compact ? 16 : 24

    implicitHeight: column.implicitHeight + 2 * panel.padding

    ShadowBox {
        anchors.fill: parent
        token: "cardShadow"
        radius: 24
    }
    GradientFill {
        anchors.fill: parent
        radius: 24
        gradient: panel.alert ? Theme.alertTintGradient : Theme.brandTintGradient
        mirrored: panel.LayoutMirroring.enabled
    }
    Flickable {
        objectName: panel.objectName !== "" ? panel.objectName + "-scroll" : ""
        anchors.fill: parent
        anchors.margins: panel.padding
        contentWidth: width
        contentHeight: column.implicitHeight
        interactive: !panel.compact && contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: !panel.compact

        Column {
            id: column
            width: parent.width
            spacing: 0

            Item {
                readonly property real side: panel.compact ? 64 : 72
                width: side
                height: side
                anchors.left: parent.left
                ShadowBox {
                    anchors.fill: parent
                    token: "brandGlowShadow"
                    radius: Math.floor(parent.side / 2)
                }
                GradientFill {
                    anchors.fill: parent
                    radius: width / 2
                    gradient: Theme.brandStripGradient
                    mirrored: panel.LayoutMirroring.enabled
                }
                KitIcon {
                    anchors.centerIn: parent
                    width: 32
                    height: 32
                    name: panel.icon
                    color: Theme.onPrimary
                }
            }
            Item {
                width: 1
                height: panel.gap
            }
            KitText {
                objectName: panel.objectName !== "" ? panel.objectName + "-title" : ""
                width: parent.width
                content: panel.title
                style: panel.compact ? Theme.titleLargeStyle : Theme.headlineStyle
                maximumLineCount: 3
            }
            Item {
                width: 1
                height: 8
            }
            KitText {
                objectName: panel.objectName !== "" ? panel.objectName + "-message" : ""
                width: parent.width
                content: panel.message
                style: Theme.mutedBodyStyle
                maximumLineCount: 6
            }
            Item {
                width: 1
                height: panel.gap
                visible: panel.features.length > 0
            }
            Column {
                id: featureColumn
                width: parent.width
                spacing: 12
                visible: panel.features.length > 0
                Repeater {
                    model: panel.features
                    delegate: PanelFeatureRow {
                        required property var modelData
                        required property int index
                        objectName: panel.objectName !== "" ? panel.objectName + "-feature-" + index : ""
                        // By id: a row the Repeater lets go has no parent.
                        width: featureColumn.width
                        icon: modelData.icon
                        text: modelData.text
                    }
                }
            }
            Item {
                width: 1
                height: panel.gap
                visible: panel.chipLabel !== ""
            }
            StatusChip {
                visible: panel.chipLabel !== ""
                anchors.left: parent.left
                label: panel.chipLabel
                icon: panel.chipIcon
                tone: panel.chipTone
            }
        }
    }
}
