pragma ComponentBehavior: Bound

import QtQuick
import Torvel

// One dot per page in reading order: the current one 24 wide on the brand
// strip, the others 8 wide; each announced "n of m", the current selected.
Row {
    id: dots
    property HeroCarousel carousel

    Repeater {
        model: dots.carousel.count
        delegate: Item {
            id: slot
            required property int index
            readonly property bool current: slot.index === dots.carousel.currentIndex
            objectName: "hero-dot-" + slot.index
            width: dot.width + 4
            height: 8

            Accessible.role: Accessible.PageTab
            Accessible.name: dots.carousel.dotLabel(L10n.texts, slot.index, dots.carousel.count)
            Accessible.selected: slot.current
            Accessible.selectable: true

            Rectangle {
                id: dot
                x: 2
                width: slot.current ? 24 : 8
                height: 8
                radius: 4
                color: Theme.withAlpha(Theme.onSurface, 0.18)
                Behavior on width {
                    NumberAnimation { duration: dots.carousel.dotMs }
                }
                GradientFill {
                    anchors.fill: parent
                    visible: slot.current
                    radius: 4
                    gradient: Theme.brandStripGradient
                    mirrored: dot.LayoutMirroring.enabled
                }
            }
        }
    }
}
