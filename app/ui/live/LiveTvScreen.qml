import QtQuick
import Torvel

// The live TV screen of one playlist: the list header, then the body by
// width — a phone (preview strip, category chips, list), medium below 864
// (category pane 224, the preview card above the list) or wide (category
// pane 256, the list, the preview pane) — with the notices at the bottom
// centre and the typed number at the top end.
FocusScope {
    id: liveScreen
    property alias playlistId: screenState.playlistId
    property alias categoryWire: screenState.categoryWire
    property alias channelKey: screenState.channelKey
    property alias play: screenState.play
    property bool phone: UiServices.phone
    readonly property alias screen: screenState
    readonly property int body: screenState.bodyFor(bodyArea.width, liveScreen.phone)
    readonly property bool wide: liveScreen.body === LiveTvScreenState.Wide
    readonly property bool medium: liveScreen.body === LiveTvScreenState.Medium
    objectName: "live-screen"

    LiveTvScreenState {
        id: screenState
        texts: L10n.texts
        shown: liveScreen.visible
    }

    function handleKey(key, repeat) {
        return screenState.handleKey(key, repeat, UiServices.keys, liveScreen.phone);
    }

    LiveListHeader {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: implicitHeight
        screen: screenState
        phone: liveScreen.phone
        body: liveScreen.body
    }

    AccountExpiredNotice {
        id: expiryNotice
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: implicitHeight
        compact: true
        margin: 12
    }

    Item {
        id: bodyArea
        objectName: "live-body"
        anchors.top: expiryNotice.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        CategorySidePane {
            id: pane
            objectName: "category-pane"
            visible: !liveScreen.phone
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.leftMargin: 12
            width: screenState.paneWidthFor(liveScreen.body)
            playlistId: screenState.playlistId
            section: "live"
            selected: screenState.selectorWire !== "" ? screenState.selectorWire : "all"
            select: wire => screenState.setCategory(wire)
            autofocus: false
        }

        LivePreviewPane {
            id: previewPane
            objectName: "livePreviewPane"
            visible: liveScreen.wide
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            anchors.rightMargin: 12
            width: liveScreen.wide ? screenState.previewPaneWidth(bodyArea.width) : 0
            screen: screenState
        }

        Item {
            id: centre
            objectName: "live-centre"
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.left: liveScreen.phone ? parent.left : pane.right
            anchors.leftMargin: liveScreen.phone ? 0 : 12
            anchors.right: liveScreen.wide ? previewPane.left : parent.right
            anchors.rightMargin: liveScreen.phone ? 0 : 12

            Column {
                id: topStack
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                LivePreviewStrip {
                    visible: liveScreen.phone && screenState.playingKey !== ""
                    width: parent.width
                    height: visible ? implicitHeight : 0
                    screen: screenState
                }
                // Built only on a phone: hidden, the strip would still
                // rebuild every chip with each change of the categories.
                Loader {
                    id: chipsLoader
                    active: liveScreen.phone
                    visible: active
                    width: parent.width
                    height: active ? 56 : 0
                    Component.onCompleted: chipsLoader.setSource("LiveCategoryChips.qml", {
                        "screen": screenState
                    })
                }
                Flickable {
                    objectName: "live-preview-card-box"
                    visible: liveScreen.medium && card.implicitHeight > 0
                    width: parent.width
                    height: visible ? Math.min(card.implicitHeight, centre.height * 0.45) : 0
                    contentHeight: card.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    LivePreviewCard {
                        id: card
                        width: parent.width
                        height: implicitHeight
                        screen: screenState
                    }
                }
            }

            LiveChannelListBody {
                id: listBody
                anchors.top: topStack.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                focus: true
                screen: screenState
                autofocus: !liveScreen.phone
            }
        }
    }

    LivePlayerOverlay {
        objectName: "live-overlay"
        anchors.fill: parent
        model: screenState.overlay
        toastsAtBottom: true
        entryKey: "live-channel-number"
    }
}
