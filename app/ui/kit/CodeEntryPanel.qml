import QtQuick
import Torvel

// The body of a short code prompt: the lock badge, the title and message,
// the dots, a one-line notice and the keypad, over the brand tint. Wide
// (from 720 and wider than high) the information column and the keypad card
// stand side by side, at most 840 wide; narrower they stack, at most 420
// wide. The page gives the controls:
//
//   CodeEntryPanel { icon: "lock"; title: …; message: …
//                    dots: CodeDots { … }; notice: NoticeLine { … }; keypad: NumericKeypad { … } }
Item {
    id: panel
    property string icon: "lock"
    property string title: ""
    property string message: ""
    property Item dots: null
    property Item notice: null
    property Item keypad: null
    readonly property bool wide: Kit.codeEntryWide(panel.width, panel.height)
    readonly property real sidePadding: panel.wide ? 24 : 16
    readonly property real bodyWidth: Math.min(panel.wide ? 840 : 420, panel.width) - 2 * panel.sidePadding

    function place(control, holder) {
        if (!control)
            return;
        control.parent = holder;
        control.width = Qt.binding(() => holder.width);
    }
    onDotsChanged: if (panel.dots)
        panel.dots.parent = dotsHolder
    onNoticeChanged: panel.place(panel.notice, noticeHolder)
    onKeypadChanged: panel.place(panel.keypad, keypadHolder)

    GradientFill {
        anchors.fill: parent
        radius: 0
        gradient: Theme.brandTintGradient
        mirrored: panel.LayoutMirroring.enabled
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, body.height + 2 * 24)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Item {
            id: body
            objectName: panel.objectName !== "" ? panel.objectName + "-body" : ""
            width: panel.bodyWidth
            height: panel.wide ? Math.max(info.height, card.height) : info.height + 8 + card.height
            x: (scroller.width - width) / 2
            y: Math.max(24, (scroller.height - height) / 2)

            Column {
                id: info
                objectName: panel.objectName !== "" ? panel.objectName + "-info" : ""
                width: panel.wide ? body.width - 48 - card.width : body.width
                x: panel.wide && !panel.LayoutMirroring.enabled ? 0 : panel.wide ? body.width - width : 0
                y: panel.wide ? (body.height - height) / 2 : 0
                spacing: 16

                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 96
                    height: 96
                    GradientFill {
                        anchors.fill: parent
                        radius: 48
                        gradient: Theme.brandGradient
                        mirrored: panel.LayoutMirroring.enabled
                    }
                    KitIcon {
                        objectName: panel.objectName !== "" ? panel.objectName + "-icon" : ""
                        anchors.centerIn: parent
                        width: 56
                        height: 56
                        name: panel.icon
                        color: Theme.surfaceContainerLowest
                    }
                }
                KitText {
                    objectName: panel.objectName !== "" ? panel.objectName + "-title" : ""
                    width: parent.width
                    content: panel.title
                    style: Theme.headlineStyle
                    horizontalAlignment: Text.AlignHCenter
                    maximumLineCount: 3
                }
                KitText {
                    objectName: panel.objectName !== "" ? panel.objectName + "-message" : ""
                    width: parent.width
                    content: panel.message
                    style: Theme.mutedBodyStyle
                    horizontalAlignment: Text.AlignHCenter
                    maximumLineCount: 5
                }
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: dotsHolder.width + 48
                    height: dotsHolder.height + 24
                    radius: height / 2
                    color: Theme.surfaceContainerLowest
                    Item {
                        id: dotsHolder
                        anchors.centerIn: parent
                        width: panel.dots ? panel.dots.implicitWidth : 0
                        height: panel.dots ? panel.dots.implicitHeight : 0
                    }
                }
                Item {
                    width: parent.width
                    height: Math.max(48, noticeHolder.height)
                    Item {
                        id: noticeHolder
                        anchors.centerIn: parent
                        width: panel.notice ? Math.min(panel.notice.implicitWidth, parent.width) : 0
                        height: panel.notice ? panel.notice.implicitHeight : 0
                    }
                }
            }

            Rectangle {
                id: card
                objectName: panel.objectName !== "" ? panel.objectName + "-card" : ""
                width: panel.wide ? 320 : body.width
                height: keypadHolder.height + 32
                x: panel.wide && !panel.LayoutMirroring.enabled ? body.width - width : 0
                y: panel.wide ? (body.height - height) / 2 : info.height + 8
                radius: 24
                color: Theme.surfaceContainerLow
                border.width: 1
                border.color: Theme.hairline
                Item {
                    id: keypadHolder
                    x: 16
                    y: 16
                    width: card.width - 32
                    height: panel.keypad ? panel.keypad.implicitHeight : 0
                }
            }
        }
    }
}
