import QtQuick
import Torvel

// The hero's actions: Play (a movie) or Open (a series), More info (a
// movie), and with two items or more the page controls, scaled down to fit.
Flow {
    id: actions
    property HeroCarousel carousel
    property heroTexts texts
    property bool tv: false
    readonly property heroItem current: actions.carousel.current

    spacing: 12

    PrimaryPillButton {
        objectName: "hero-primary"
        icon: "play"
        label: actions.current.movie ? actions.texts.play : actions.texts.open
        action: () => actions.carousel.primary()
        autofocus: actions.tv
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
