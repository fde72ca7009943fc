import QtQuick
import QtQuick.Controls.Basic
import Torvel

// A modal sheet at the bottom of the window, above the bottom safe padding:
// a card on the raised surface, at most 640 wide and centred, its content at
// most two thirds of the window high (scrolling beyond). While shown it holds
// every key and the arrows never leave it; Escape, Back and a press outside
// run `dismiss`. The item of its content that has `focus` takes the focus
// when it opens. `contentRoot` is where its content lives.
Item {
    id: sheet
    property bool shown: false
    property var dismiss: null
    default property alias content: body.data
    readonly property Item contentRoot: body
    // Room for a focus ring beyond the content, within the padding.
    readonly property real ringRoom: 16
    readonly property Item popupItem: popup.contentItem

    visible: sheet.shown

    function runDismiss() {
        const action = sheet.dismiss;
        if (typeof action === "function")
            action();
    }
    function follow() {
        if (sheet.shown)
            popup.open();
        else
            popup.close();
    }
    onShownChanged: sheet.follow()
    Component.onCompleted: sheet.follow()

    Popup {
        id: popup
        objectName: sheet.objectName !== "" ? sheet.objectName + "-popup" : ""
        parent: sheet.Window.contentItem
        modal: true
        focus: true
        closePolicy: Popup.CloseOnPressOutside
        readonly property real windowWidth: parent ? parent.width : 640
        readonly property real windowHeight: parent ? parent.height : 480
        width: Math.min(640, popup.windowWidth - 16)
        height: Math.min(body.implicitHeight + 48, popup.windowHeight * 2 / 3)
        x: (popup.windowWidth - width) / 2
        y: popup.windowHeight - height - UiServices.safeBottom - 8
        padding: 24
        enter: Transition {
            NumberAnimation {
                property: "opacity"
                from: 0
                to: 1
                duration: Theme.motion(100)
            }
        }
        // A press outside closes the popup; the owner decides what it means.
        onClosed: {
            if (sheet.shown)
                sheet.runDismiss();
        }

        background: Item {
            ShadowBox {
                anchors.fill: parent
                token: "raisedShadow"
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
                sheet.runDismiss();
            }
            // The scroller's clip lies `ringRoom` beyond the content, inside
            // the padding: a focused control at the content's edge shows
            // its whole ring.
            Flickable {
                objectName: sheet.objectName !== "" ? sheet.objectName + "-scroll" : ""
                anchors.fill: parent
                anchors.margins: -sheet.ringRoom
                contentWidth: width
                contentHeight: body.implicitHeight + 2 * sheet.ringRoom
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                FocusScope {
                    x: sheet.ringRoom
                    y: sheet.ringRoom
                    width: parent.width - 2 * sheet.ringRoom
                    height: body.implicitHeight
                    focus: true
                    Column {
                        id: body
                        width: parent.width
                        spacing: 8
                    }
                }
            }
        }
    }
}
