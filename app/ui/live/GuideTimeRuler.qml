pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The row over the guide grid: Earlier and Later over the channel column
// (outlined icon buttons outside focus traversal: the remote pages with the
// arrows), then a label and a tick every half hour and the now dot.
Item {
    id: ruler
    property GuideGridModel model: null

    // Over the channel column, at the start side.
    Item {
        id: column
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: ruler.model ? ruler.model.columnWidth : 0
    }
    Row {
        objectName: "guide-ruler-buttons"
        anchors.centerIn: column
        spacing: 4
        Repeater {
            // Earlier, then Later.
            model: 2
            delegate: FocusSurface {
                id: button
                required property int index
                readonly property int direction: button.index === 0 ? -1 : 1
                readonly property string label: ruler.model ? (button.direction < 0 ? ruler.model.earlierLabel
                                                                                     : ruler.model.laterLabel)
                                                            : ""
                objectName: button.direction < 0 ? "guide-earlier" : "guide-later"
                width: 36
                height: 36
                radius: 18
                activeFocusOnTab: false
                fill: "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: button.label
                ToolTip.visible: button.hovered
                ToolTip.text: button.label
                activate: () => {
                    if (ruler.model)
                        ruler.model.page(button.direction);
                }
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.outline
                }
                KitIcon {
                    objectName: button.objectName + "-icon"
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    name: button.direction < 0 ? "chevronBack" : "chevron"
                    mirrored: button.LayoutMirroring.enabled
                    color: Theme.onSurface
                }
            }
        }
    }

    Item {
        id: timeline
        anchors.left: parent.left
        anchors.leftMargin: ruler.model ? ruler.model.columnWidth : 0
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: ruler.model ? ruler.model.timelineWidth : 0

        Repeater {
            model: ruler.model ? ruler.model.ticks : []
            delegate: Item {
                id: tick
                required property guideRulerTick modelData
                required property int index
                Text {
                    id: label
                    objectName: "guide-ruler-label-" + tick.index
                    // 4 after the tick on the start side.
                    x: ruler.LayoutMirroring.enabled ? tick.modelData.x - 4 - width : tick.modelData.x + 4
                    y: (timeline.height - height) / 2
                    text: tick.modelData.label
                    textFormat: Text.PlainText
                    font: Theme.labelBoldStyle.font
                    color: Theme.onSurfaceVariant
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                }
                Rectangle {
                    objectName: "guide-ruler-tick-" + tick.index
                    x: tick.modelData.x
                    y: timeline.height - 8
                    width: 1
                    height: 8
                    color: Theme.outlineVariant
                }
            }
        }
        GradientFill {
            objectName: "guide-now-dot"
            visible: ruler.model ? ruler.model.nowShown : false
            x: (ruler.model ? ruler.model.nowX : 0) - 4
            y: timeline.height - 8
            width: 8
            height: 8
            radius: 4
            gradient: Theme.brandStripGradient
            mirrored: ruler.LayoutMirroring.enabled
        }
    }
}
