import QtQuick
import Torvel

// A subtitle preview box given no width of its own.
Item {
    objectName: "preview-frame-sample"
    SubtitlePreviewFrame {
        objectName: "preview-frame-unbounded"
        x: 24
        y: 24
        width: 0
    }
}
