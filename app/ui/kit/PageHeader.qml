import QtQuick
import Torvel

// The header card of browse and status pages: a ringed icon badge, the
// title, the message and a wrapping row of actions; badge and text stand
// side by side from 440 px, else the text stands under the badge.
Item {
    id: header
    property string icon: ""
    property string title: ""
    property string message: ""
    // Action controls (items) laid into the wrapping row.
    default property alias actions: actionFlow.data
    readonly property bool sideBySide: Kit.pageHeaderSideBySide(header.width)

    implicitHeight: card.height

    ShadowBox {
        anchors.fill: card
        token: "cardShadow"
        radius: 24
    }
    Rectangle {
        id: card
        width: header.width
        height: body.height + 48
        radius: 24
        color: Theme.surfaceContainerLowest

        Item {
            id: body
            x: 24
            y: 24
            width: parent.width - 48
            height: header.sideBySide ? Math.max(badge.height, texts.height) : badge.height + 24 + texts.height

            Item {
                id: badge
                objectName: header.objectName !== "" ? header.objectName + "-badge" : ""
                // x is not mirrored: the badge stands at the start edge.
                x: header.LayoutMirroring.enabled ? body.width - badge.width : 0
                width: 88
                height: 88
                Rectangle {
                    anchors.fill: parent
                    radius: 44
                    color: Theme.secondaryContainer
                }
                ShadowBox {
                    anchors.fill: inner
                    token: "cardShadow"
                    radius: 36
                }
                Rectangle {
                    id: inner
                    anchors.fill: parent
                    anchors.margins: 8
                    radius: width / 2
                    color: Theme.surfaceContainerLowest
                }
                KitIcon {
                    anchors.centerIn: parent
                    width: 44
                    height: 44
                    name: header.icon
                    color: Theme.secondary
                }
            }

            Column {
                id: texts
                objectName: header.objectName !== "" ? header.objectName + "-text" : ""
                x: header.sideBySide && !header.LayoutMirroring.enabled ? badge.width + 24 : 0
                y: header.sideBySide ? 0 : badge.height + 24
                width: header.sideBySide ? body.width - badge.width - 24 : body.width
                spacing: 8
                KitText {
                    objectName: header.objectName !== "" ? header.objectName + "-title" : ""
                    width: parent.width
                    content: header.title
                    style: Theme.headlineStyle
                    maximumLineCount: 3
                    horizontalAlignment: Text.AlignLeft
                }
                KitText {
                    objectName: header.objectName !== "" ? header.objectName + "-message" : ""
                    width: parent.width
                    visible: header.message !== ""
                    content: header.message
                    style: Theme.mutedBodyStyle
                    maximumLineCount: 6
                    horizontalAlignment: Text.AlignLeft
                }
                // 24 from the message to the actions (8 + 8 + the column's 8).
                Item {
                    width: 1
                    height: 8
                    visible: actionFlow.children.length > 0
                }
                Flow {
                    id: actionFlow
                    width: parent.width
                    spacing: 12
                    visible: children.length > 0
                }
            }
        }
    }
}
