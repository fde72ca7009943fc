import QtQuick
import Torvel

// A settings page's card: its content inset by `padding`, on the lowest
// surface colour (or on `gradient` when one is given), radius 24, over
// `shadowToken` (raisedShadow by default).
Item {
    id: card
    property real padding: 20
    property var gradient: undefined
    property string shadowToken: "raisedShadow"
    default property alias content: inner.data

    // Sized by its first child.
    implicitHeight: (inner.children.length > 0 ? inner.children[0].height : 0) + 2 * card.padding
    implicitWidth: (inner.children.length > 0 ? inner.children[0].width : 0) + 2 * card.padding

    ShadowBox {
        anchors.fill: parent
        visible: card.shadowToken !== ""
        token: card.shadowToken !== "" ? card.shadowToken : "raisedShadow"
        radius: 24
    }
    Rectangle {
        anchors.fill: parent
        radius: 24
        visible: card.gradient === undefined
        color: Theme.surfaceContainerLowest
    }
    GradientFill {
        anchors.fill: parent
        visible: card.gradient !== undefined
        radius: 24
        gradient: card.gradient !== undefined ? card.gradient : Theme.brandTintGradient
        mirrored: card.LayoutMirroring.enabled
    }
    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: card.padding
    }
}
