import QtQuick
import Torvel

// Every token of the theme on one page, for screenshots.
Rectangle {
    id: sheet
    objectName: "token-sheet"
    color: Theme.surface
    property string sample: "Sample"

    component Swatch: Column {
        id: swatch
        property color fill
        property string name
        spacing: 4
        width: 112
        Rectangle {
            width: swatch.width
            height: 40
            radius: 8
            color: swatch.fill
            border.color: Theme.outlineVariant
        }
        Text {
            width: swatch.width
            text: swatch.name
            font: Theme.captionStyle.font
            color: Theme.captionStyle.color
            elide: Text.ElideRight
        }
    }

    component StyleLine: Text {
        property var style
        property string name
        width: parent.width
        text: sheet.sample + " · " + name
        font: style.font
        color: style.color
        elide: Text.ElideRight
    }

    component Card: Item {
        id: card
        property string token
        width: 132
        height: 64
        ShadowBox {
            anchors.fill: face
            token: card.token
        }
        Rectangle {
            id: face
            anchors.fill: parent
            radius: 16
            color: card.token === "hairlineBorder" ? "transparent" : Theme.surfaceContainerLowest
            Text {
                anchors.centerIn: parent
                text: card.token
                font: Theme.tagStyle.font
                color: Theme.tagStyle.color
            }
        }
    }

    Row {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 32

        Column {
            width: 600
            spacing: 16
            Row {
                spacing: 20
                BrandMark { objectName: "mark-44"; size: 44 }
                BrandMark { objectName: "mark-44-surface"; size: 44; neutralTile: true }
                BrandMark { size: 56 }
                BrandMark { size: 64; neutralTile: true }
                ProgressRing { width: 48; height: 48; progress: 0; color: Theme.primary; trackColor: Theme.surfaceContainerHigh }
                ProgressRing { width: 48; height: 48; progress: 0.35; color: Theme.primary; trackColor: Theme.surfaceContainerHigh }
                ProgressRing { width: 48; height: 48; progress: 1; color: Theme.green; trackColor: Theme.surfaceContainerHigh }
            }
            GradientFill {
                objectName: "brand-strip"
                width: 560
                height: 32
                radius: 16
                gradient: Theme.brandStripGradient
                mirrored: LayoutMirroring.enabled
            }
            Row {
                spacing: 16
                GradientFill { width: 176; height: 72; radius: 16; gradient: Theme.brandGradient }
                GradientFill { width: 176; height: 72; radius: 16; gradient: Theme.brandTintGradient }
                GradientFill { width: 176; height: 72; radius: 16; gradient: Theme.alertTintGradient }
            }
            Flow {
                width: parent.width
                spacing: 12
                Swatch { fill: Theme.surface; name: "surface" }
                Swatch { fill: Theme.surfaceContainerLowest; name: "lowest" }
                Swatch { fill: Theme.surfaceContainerLow; name: "low" }
                Swatch { fill: Theme.surfaceContainerHigh; name: "high" }
                Swatch { fill: Theme.onSurface; name: "onSurface" }
                Swatch { fill: Theme.onSurfaceVariant; name: "onSurfaceVariant" }
                Swatch { fill: Theme.primary; name: "primary" }
                Swatch { fill: Theme.primaryContainer; name: "primaryContainer" }
                Swatch { fill: Theme.secondary; name: "secondary" }
                Swatch { fill: Theme.secondaryContainer; name: "secondaryContainer" }
                Swatch { fill: Theme.outline; name: "outline" }
                Swatch { fill: Theme.outlineVariant; name: "outlineVariant" }
                Swatch { fill: Theme.error; name: "error" }
                Swatch { fill: Theme.inverseSurface; name: "inverseSurface" }
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: ["brand", "success", "info", "accent", "danger", "badge", "neutral"]
                    Rectangle {
                        required property int index
                        required property string modelData
                        width: chipText.implicitWidth + 24
                        height: 32
                        radius: 16
                        color: Theme.toneFill(index)
                        border.color: Theme.toneColor(index)
                        Text {
                            id: chipText
                            anchors.centerIn: parent
                            text: parent.modelData
                            font: Theme.labelBoldStyle.font
                            color: Theme.toneInk(index)
                        }
                    }
                }
            }
            Flow {
                width: parent.width
                spacing: 16
                topPadding: 8
                Card { token: "cardShadow" }
                Card { token: "raisedShadow" }
                Card { token: "brandShadow" }
                Card { token: "hairlineBorder" }
            }
        }

        Column {
            width: 560
            spacing: 6
            StyleLine { name: "caption"; style: Theme.captionStyle }
            StyleLine { name: "body"; style: Theme.bodyStyle }
            StyleLine { name: "mutedBody"; style: Theme.mutedBodyStyle }
            StyleLine { name: "label"; style: Theme.labelStyle }
            StyleLine { name: "labelBold"; style: Theme.labelBoldStyle }
            StyleLine { name: "tag"; style: Theme.tagStyle }
            StyleLine { name: "titleSmall"; style: Theme.titleSmallStyle }
            StyleLine { name: "title"; style: Theme.titleStyle }
            StyleLine { name: "titleLarge"; style: Theme.titleLargeStyle }
            StyleLine { name: "headline"; style: Theme.headlineStyle }
            StyleLine { name: "sectionTitle"; style: Theme.sectionTitleStyle }
            StyleLine { name: "pageTitle"; style: Theme.pageTitleStyle(false) }
            StyleLine { name: "pageTitle wide"; style: Theme.pageTitleStyle(true) }
            Text {
                objectName: "sheet-facts"
                text: (Theme.formFactor === FormFactor.Tv ? "tv" : Theme.formFactor === FormFactor.Phone ? "phone" : "desktop") + " · sp(14) = " + Theme.sp(14) + " · motion(200) = " + Theme.motion(200)
                      + " · files " + Theme.canPickFiles
                font: Theme.captionStyle.font
                color: Theme.captionStyle.color
            }
        }
    }
}
