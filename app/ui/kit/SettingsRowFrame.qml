import QtQuick
import Torvel

// The row of the switch, choice and stepper rows: the title block (the
// title, shrinking to fit its longest word, the subtitle, and the value pill
// when the layout puts it there) and one trailing control, the single child.
// The layout follows the content width (SettingsRows.rowLayout): stacked and
// narrow, the trailing control goes under the title block at the end edge,
// scaled down to fit; with a pill and narrow, the pill goes under the
// subtitle and only a chevron stays at the end; otherwise the trailing
// control stands at the end, at most half the width. A tappable frame is the
// focusable surface running `action`; an untappable one is not focusable,
// only its trailing controls are.
FocusSurface {
    id: frame
    property string title: ""
    property string subtitle: ""
    property var action: null
    property bool autofocus: false
    property bool stacked: false
    property bool tappable: true
    // The value pill's label; empty for none.
    property string valuePill: ""
    default property alias trailing: trailBox.data

    readonly property real padding: 16
    readonly property real gap: 12
    readonly property real contentWidth: Math.max(0, frame.width - 2 * frame.padding)
    readonly property int layout: SettingsRows.rowLayout(frame.width > 0 ? frame.contentWidth : undefined, frame.stacked, frame.valuePill !== "")
    readonly property bool stackedLayout: frame.layout === SettingsRows.StackedColumn
    readonly property bool pillUnder: frame.layout === SettingsRows.PillUnderSubtitle
    readonly property Item trailingItem: trailBox.children.length > 0 ? trailBox.children[0] : null
    readonly property real trailingNaturalWidth: frame.trailingItem ? frame.trailingItem.implicitWidth : 0
    readonly property real trailingNaturalHeight: frame.trailingItem ? frame.trailingItem.implicitHeight : 0
    // The trailing control's width and scale in the layout.
    readonly property real trailWidth: frame.stackedLayout ? frame.trailingNaturalWidth : Math.min(frame.trailingNaturalWidth, frame.contentWidth / 2)
    readonly property real trailScale: frame.stackedLayout && frame.trailingNaturalWidth > frame.contentWidth ? frame.contentWidth / frame.trailingNaturalWidth : 1
    readonly property real endWidth: frame.pillUnder ? 24 : frame.trailWidth

    activate: frame.tappable ? frame.action : null
    activeFocusOnTab: frame.tappable
    focus: frame.tappable && frame.autofocus
    fill: "transparent"
    radius: 16
    implicitWidth: 2 * frame.padding + titleBlock.implicitWidth + frame.gap + frame.trailingNaturalWidth
    implicitHeight: frame.stackedLayout ? titleBlock.height + frame.gap + trailHolder.height + 24 : Math.max(48, Math.max(titleBlock.height, trailHolder.height) + 24)
    // A section stretches its rows.
    width: parent ? parent.width : implicitWidth
    Accessible.role: frame.tappable ? Accessible.Button : Accessible.Grouping
    Accessible.name: frame.title

    Column {
        id: titleBlock
        anchors.left: parent.left
        anchors.leftMargin: frame.padding
        y: frame.stackedLayout ? 12 : (frame.height - titleBlock.height) / 2
        width: frame.stackedLayout ? frame.contentWidth : Math.max(0, frame.contentWidth - frame.endWidth - frame.gap)
        spacing: 2
        FitWordText {
            objectName: frame.objectName + "-title"
            width: parent.width
            content: frame.title
            style: Theme.titleStyle
            horizontalAlignment: Text.AlignLeft
        }
        KitText {
            objectName: frame.objectName + "-subtitle"
            width: parent.width
            visible: frame.subtitle !== ""
            content: frame.subtitle
            style: Theme.captionStyle
            maximumLineCount: 3
            horizontalAlignment: Text.AlignLeft
        }
        Item {
            visible: frame.pillUnder
            width: parent.width
            height: pillUnderSubtitle.height + 4
            ValuePill {
                id: pillUnderSubtitle
                objectName: frame.objectName + "-pill-under"
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                width: Math.min(implicitWidth, parent.width)
                label: frame.valuePill
            }
        }
    }

    KitIcon {
        objectName: frame.objectName + "-chevron-alone"
        visible: frame.pillUnder
        anchors.right: parent.right
        anchors.rightMargin: frame.padding
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        name: "chevron"
        color: Theme.onSurfaceVariant
        mirrored: frame.LayoutMirroring.enabled
    }

    Item {
        id: trailHolder
        visible: !frame.pillUnder
        anchors.right: parent.right
        anchors.rightMargin: frame.padding
        y: frame.stackedLayout ? titleBlock.y + titleBlock.height + frame.gap : (frame.height - trailHolder.height) / 2
        width: frame.trailWidth * frame.trailScale
        height: frame.trailingNaturalHeight * frame.trailScale
        Item {
            id: trailBox
            anchors.right: parent.right
            width: frame.trailWidth
            height: frame.trailingNaturalHeight
            scale: frame.trailScale
            transformOrigin: frame.LayoutMirroring.enabled ? Item.TopLeft : Item.TopRight
        }
    }
}
