import QtQuick
import Torvel

// Live TV's layer over the player page, clipped to it: the newest notice at
// the top centre (a pill that cross-fades when it changes, at once under
// reduce motion) and the typed channel number at the top end. It takes no
// pointer input. The live screen lays it over itself with the notices at
// the bottom centre.
Item {
    id: liveLayer
    // The page lets the model go with the piece; a view may outlive it by a moment.
    required property LivePlayerOverlayModel model
    property bool focusable: false
    property bool toastsAtBottom: false
    property string entryKey: "live-number-entry"
    readonly property real topInset: liveLayer.toastsAtBottom ? 0 : Theme.safeTop
    readonly property int toastId: liveLayer.model ? liveLayer.model.toastId : 0
    clip: true

    // The pill of one notice; a new notice is a new pill.
    Component {
        id: toastPill
        Rectangle {
            id: pill
            property string text
            property bool atBottom: false
            objectName: "live-toast"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            anchors.bottom: parent && pill.atBottom ? parent.bottom : undefined
            width: Math.min(label.implicitWidth + 32, parent ? parent.width - 32 : 0)
            height: label.implicitHeight + 16
            radius: height / 2
            color: Theme.liveOverlayFill
            opacity: 0
            KitText {
                id: label
                objectName: "live-toast-text"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, pill.width - 32)
                content: pill.text
                style: Theme.labelStyle
                color: Theme.liveOverlayInk
                maximumLineCount: 2
                horizontalAlignment: Text.AlignHCenter
            }
            Behavior on opacity {
                NumberAnimation {
                    duration: Theme.reduceMotion ? 0 : 200
                }
            }
            Component.onCompleted: opacity = 1
        }
    }
    Item {
        id: toastArea
        y: liveLayer.toastsAtBottom ? parent.height - height - 16 : 16 + liveLayer.topInset
        anchors.left: parent.left
        anchors.right: parent.right
        height: 80
        property Item shown: null
        function replace() {
            const old = toastArea.shown;
            if (old) {
                old.opacity = 0;
                old.destroy(Theme.reduceMotion ? 0 : 200);
            }
            toastArea.shown = liveLayer.toastId > 0 ? toastPill.createObject(toastArea, {
                "text": liveLayer.model.toastText(L10n.texts),
                "atBottom": liveLayer.toastsAtBottom
            }) : null;
        }
    }
    onToastIdChanged: toastArea.replace()
    Component.onCompleted: toastArea.replace()

    Rectangle {
        objectName: liveLayer.entryKey
        visible: liveLayer.model ? liveLayer.model.typing : false
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 24 + liveLayer.topInset
        anchors.rightMargin: 24
        width: typed.implicitWidth + 32
        height: typed.implicitHeight + 16
        radius: 12
        color: Theme.liveOverlayFill
        border.width: 1
        border.color: Theme.liveOverlayAccentBorder
        KitText {
            id: typed
            objectName: liveLayer.entryKey + "-text"
            anchors.centerIn: parent
            content: liveLayer.model ? liveLayer.model.typedText : ""
            style: Theme.headlineStyle
            color: Theme.accent
            maximumLineCount: 1
        }
    }
}
