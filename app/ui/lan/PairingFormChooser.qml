import QtQuick
import Torvel

// "Type it on the TV": the two forms, side by side from a content width of
// 452, else one above the other, and Cancel at the end of the line.
FocusScope {
    id: chooser
    property pairingTexts labels
    property bool sideBySide: true
    property var choose: null
    width: parent ? parent.width : 0
    implicitHeight: column.implicitHeight
    focus: true

    Column {
        id: column
        width: parent.width
        spacing: 12
        KitText {
            objectName: "pairing-chooser-title"
            width: parent.width
            content: chooser.labels.chooserTitle
            maximumLineCount: 2
            style: Theme.titleLargeStyle
            Accessible.role: Accessible.Heading
        }
        KitText {
            width: parent.width
            content: chooser.labels.chooserText
            maximumLineCount: 3
            style: Theme.mutedBodyStyle
        }
        Grid {
            objectName: "pairing-chooser-options"
            width: parent.width
            columns: chooser.sideBySide ? 2 : 1
            spacing: 12
            PairingFormOption {
                objectName: "pairing-chooser-xtream"
                width: chooser.sideBySide ? (column.width - 12) / 2 : column.width
                icon: "server"
                tint: Theme.coral
                title: chooser.labels.chooserXtream
                subtitle: chooser.labels.chooserXtreamSubtitle
                autofocus: true
                activate: () => chooser.choose(0)
            }
            PairingFormOption {
                objectName: "pairing-chooser-m3u"
                width: chooser.sideBySide ? (column.width - 12) / 2 : column.width
                icon: "link"
                tint: Theme.violet
                title: chooser.labels.chooserM3u
                subtitle: chooser.labels.chooserM3uSubtitle
                activate: () => chooser.choose(1)
            }
        }
        Item {
            width: parent.width
            height: cancel.height
            SecondaryPillButton {
                id: cancel
                objectName: "pairing-chooser-cancel"
                x: chooser.LayoutMirroring.enabled ? 0 : parent.width - width
                label: chooser.labels.cancel
                action: () => chooser.choose(-1)
            }
        }
    }
}
