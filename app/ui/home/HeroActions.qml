import QtQuick
import Torvel

// The hero's actions: Play (a movie) or Open (a series), More info (a
// movie), and with two items or more the page controls, scaled down to fit.
// The hero gives Play or Open the first focus on a television.
Flow {
    id: actions
    property HeroCarousel carousel
    property heroTexts texts
    readonly property heroItem current: actions.carousel.current

    spacing: 12

    function focusPrimary() {
        primary.forceActiveFocus();
    }

    PrimaryPillButton {
        id: primary
        objectName: "hero-primary"
        icon: "play"
        label: actions.current.movie ? actions.texts.play : actions.texts.open
        action: () => actions.carousel.primary()
    }
    SecondaryPillButton {
        objectName: "hero-info"
        visible: actions.current.movie
        icon: "info"
        label: actions.texts.moreInfo
        action: () => actions.carousel.moreInfo()
    }
    HeroControls {
        objectName: "hero-controls"
        visible: actions.carousel.controlsShown
        carousel: actions.carousel
        texts: actions.texts
        maxWidth: actions.width
    }
}
