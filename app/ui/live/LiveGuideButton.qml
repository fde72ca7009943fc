import QtQuick
import QtQuick.Controls.Basic
import Torvel

// "Guide": opens the channel's programme for today. A header action
// (labelled or icon-only), or a small pill in the primary container colour.
Item {
    id: guide
    required property LiveTvScreenState screen
    property string channelKey
    property bool showLabel: false
    property bool chip: false
    readonly property string label: guide.screen.labels.guide
    objectName: "livePreviewGuide"
    implicitWidth: guide.chip ? chipSurface.implicitWidth : button.implicitWidth
    implicitHeight: guide.chip ? chipSurface.implicitHeight : button.implicitHeight

    HeaderAction {
        id: button
        objectName: guide.chip ? "" : guide.objectName + "-button"
        visible: !guide.chip
        icon: "calendar"
        label: guide.label
        showLabel: guide.showLabel
        action: () => guide.screen.openChannelGuide(guide.channelKey)
    }
    FocusSurface {
        id: chipSurface
        objectName: guide.chip ? guide.objectName + "-chip" : ""
        visible: guide.chip
        radius: 999
        fill: Theme.primaryContainer
        implicitWidth: chipRow.implicitWidth + 16
        implicitHeight: chipRow.implicitHeight + 4
        activate: () => guide.screen.openChannelGuide(guide.channelKey)
        Accessible.role: Accessible.Button
        Accessible.name: guide.label
        ToolTip.visible: chipSurface.hovered
        ToolTip.text: guide.label
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 2
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: "calendar"
                color: Theme.onSurface
            }
            KitText {
                anchors.verticalCenter: parent.verticalCenter
                content: guide.label
                style: Theme.tagStyle
                color: Theme.onSurface
                maximumLineCount: 1
            }
        }
    }
}
