import QtQuick
import Torvel

// A shadow token drawn under a rounded box: place it as a sibling under the
// box, the same size and place (anchors.fill: box).
Item {
    id: shadowRoot
    // cardShadow, raisedShadow, brandShadow, hairlineBorder or overlayAccentGlow.
    property string token: "cardShadow"
    property int radius: 16
    readonly property int padding: Theme.shadowPadding(shadowRoot.token)

    BorderImage {
        x: -shadowRoot.padding
        y: -shadowRoot.padding
        width: shadowRoot.width + 2 * shadowRoot.padding
        height: shadowRoot.height + 2 * shadowRoot.padding
        source: Theme.shadowSource(shadowRoot.token, shadowRoot.radius)
        border.left: shadowRoot.padding + shadowRoot.radius + 1
        border.right: shadowRoot.padding + shadowRoot.radius + 1
        border.top: shadowRoot.padding + shadowRoot.radius + 1
        border.bottom: shadowRoot.padding + shadowRoot.radius + 1
        smooth: false
    }
}
