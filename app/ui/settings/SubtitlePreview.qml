import QtQuick
import Torvel

// "Live preview": its title, its caption and the preview box, the box
// taking the whole width.
Column {
    id: preview
    property alias frameWidth: box.width
    spacing: 4

    KitText {
        objectName: "subtitle-preview-title"
        width: preview.width
        content: SettingsKit.previewTitle(L10n.texts)
        style: Theme.titleStyle
        horizontalAlignment: Text.AlignLeft
    }
    KitText {
        objectName: "subtitle-preview-caption"
        width: preview.width
        content: SettingsKit.previewCaption(L10n.texts)
        style: Theme.captionStyle
        maximumLineCount: 2
        horizontalAlignment: Text.AlignLeft
    }
    Item {
        width: 1
        height: 8
    }
    SubtitlePreviewFrame {
        id: box
        objectName: "subtitle-preview"
        width: preview.width
    }
}
