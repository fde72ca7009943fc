import QtQuick
import Torvel

// "Previous page", the page dots and "Next page", scaled down to fit
// `maxWidth`. A button that turns itself off at the first or last page
// hands its focus to the other one, so the focus keeps a ring.
Item {
    id: controls
    property HeroCarousel carousel
    property heroTexts texts
    property real maxWidth: 10000
    readonly property real fit: Math.min(1, controls.maxWidth / Math.max(1, row.implicitWidth))

    implicitWidth: row.implicitWidth * controls.fit
    implicitHeight: row.implicitHeight * controls.fit
    width: implicitWidth
    height: implicitHeight

    function step(button, other, direction) {
        const focused = button.activeFocus;
        if (direction < 0)
            controls.carousel.previous();
        else
            controls.carousel.next();
        if (focused && !button.enabled)
            other.forceActiveFocus();
    }

    Row {
        id: row
        // The scaled row stays at the start edge.
        x: controls.LayoutMirroring.enabled ? controls.width - row.width : 0
        scale: controls.fit
        transformOrigin: controls.LayoutMirroring.enabled ? Item.TopRight : Item.TopLeft
        spacing: 4
        HeaderAction {
            id: previousButton
            objectName: "hero-previous"
            anchors.verticalCenter: parent.verticalCenter
            icon: "chevronBack"
            label: controls.texts.previousPage
            action: controls.carousel.canPrevious ? () => controls.step(previousButton, nextButton, -1) : null
        }
        HeroPageDots {
            objectName: "hero-dots"
            anchors.verticalCenter: parent.verticalCenter
            carousel: controls.carousel
        }
        HeaderAction {
            id: nextButton
            objectName: "hero-next"
            anchors.verticalCenter: parent.verticalCenter
            icon: "chevron"
            label: controls.texts.nextPage
            action: controls.carousel.canNext ? () => controls.step(nextButton, previousButton, 1) : null
        }
    }
}
