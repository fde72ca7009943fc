import QtQuick
import Torvel

// A shadow token drawn under a rounded box: place it as a sibling under the
// box, the same size and place (anchors.fill: box). The image reaches past
// the box only as far as its visible pixels go on each side.
Item {
    id: shadowRoot
    // cardShadow, raisedShadow, brandShadow, hairlineBorder or overlayAccentGlow.
    property string token: "cardShadow"
    property int radius: 16
    readonly property var reach: Theme.shadowReach(shadowRoot.token, shadowRoot.radius)

    BorderImage {
        x: -shadowRoot.reach.left
        y: -shadowRoot.reach.top
        width: shadowRoot.width + shadowRoot.reach.left + shadowRoot.reach.right
        height: shadowRoot.height + shadowRoot.reach.top + shadowRoot.reach.bottom
        source: Theme.shadowSource(shadowRoot.token, shadowRoot.radius)
        border.left: shadowRoot.reach.left + shadowRoot.radius + 1
        border.right: shadowRoot.reach.right + shadowRoot.radius + 1
        border.top: shadowRoot.reach.top + shadowRoot.radius + 1
        border.bottom: shadowRoot.reach.bottom + shadowRoot.radius + 1
        smooth: false
    }
}
