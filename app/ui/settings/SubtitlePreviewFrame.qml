import QtQuick
import Torvel

// The preview box: 16:9 of the width it is given (380 when it has none),
// rounded, over the card shadow, the backdrop painted in C++, and the
// sample subtitle drawn by the player's own painter with the screen's look
// shrunk to the box. The sample is never mirrored.
Item {
    id: frame
    readonly property real boxWidth: frame.width > 0 ? frame.width : 380

    implicitWidth: 380
    implicitHeight: frame.boxWidth * 9 / 16
    height: implicitHeight

    ShadowBox {
        anchors.fill: parent
        token: "cardShadow"
        radius: 16
    }
    SubtitlePreviewBackdrop {
        objectName: "subtitle-preview-backdrop"
        anchors.fill: parent
        radius: 16
        mirrored: frame.LayoutMirroring.enabled
    }
    SubtitleViewModel {
        id: look
        sample: SettingsKit.previewSample(L10n.texts)
        areaWidth: frame.boxWidth
        areaHeight: frame.height
        screenWidth: frame.Window.width
        screenHeight: frame.Window.height
    }
    SubtitlePreviewStyle {
        target: look
    }
    Item {
        anchors.fill: parent
        clip: true
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        SubtitleText {
            objectName: "subtitle-preview-text"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            model: look
        }
    }
}
