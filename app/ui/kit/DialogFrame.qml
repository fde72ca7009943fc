import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The frame of the application's own dialogs: a modal popup over the dimmed
// window, a card on the raised surface (radius 24) kept 16 from every edge,
// its content at most `maxContentWidth` (468) wide with 24 of padding, scrolling when taller
// than the window. While shown it is the window's topmost popup, so it holds
// every key and the arrows never leave it; Escape and Back run `dismiss`.
// The item of its content that has `focus` takes the focus when it opens.
// `contentRoot` is where its content lives (outside the page's items).
Item {
    id: frame
    property bool shown: false
    property var dismiss: null
    property real maxContentWidth: 468
    default property alias content: body.data
    readonly property Item contentRoot: body
    // Room for a focus ring beyond the content, within the padding.
    readonly property real ringRoom: 16

    visible: frame.shown

    Popup {
        id: popup
        objectName: frame.objectName !== "" ? frame.objectName + "-popup" : ""
        modal: true
        focus: true
        visible: frame.shown
        closePolicy: Popup.NoAutoClose
        readonly property real room: parent ? parent.height - 32 : 600
        width: Math.min(frame.maxContentWidth + 48, (parent ? parent.width : 600) - 32)
        height: Math.min(body.implicitHeight + 48, popup.room)
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        padding: 24

        background: Item {
            ShadowBox {
                anchors.fill: parent
                token: "cardShadow"
                radius: 24
            }
            Rectangle {
                anchors.fill: parent
                radius: 24
                color: Theme.surfaceContainerLowest
            }
        }

        FocusScope {
            anchors.fill: parent
            focus: true
            LayoutMirroring.enabled: L10n.rightToLeft
            LayoutMirroring.childrenInherit: true
            Nav.group: true
            Nav.edge: Nav.Stop
            Keys.onPressed: event => {
                if (!KeySets.isBackKey(event.key))
                    return;
                event.accepted = true;
                if (typeof frame.dismiss === "function")
                    frame.dismiss();
            }
            // The scroller's clip lies `ringRoom` beyond the content, inside
            // the padding: a focused control at the content's edge shows
            // its whole ring.
            Flickable {
                objectName: frame.objectName !== "" ? frame.objectName + "-scroll" : ""
                anchors.fill: parent
                anchors.margins: -frame.ringRoom
                contentWidth: width
                contentHeight: body.implicitHeight + 2 * frame.ringRoom
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                FocusScope {
                    x: frame.ringRoom
                    y: frame.ringRoom
                    width: parent.width - 2 * frame.ringRoom
                    height: body.implicitHeight
                    focus: true
                    Column {
                        id: body
                        width: parent.width
                    }
                }
            }
        }
    }
}
