pragma ComponentBehavior: Bound

import QtQuick
import Torvel

// The first section of the home page: a wide carousel of the newest movies
// and series. Each page is the item's backdrop art full-bleed; over it the
// poster at the end side (from 720 wide) and, at the bottom start, the
// item's badge, title, year and rating, description and actions, which
// cross-fade as the page changes. HeroCarousel decides (the page, the 8 s
// autoplay held while pointed at or focused, the moves, the actions).
//
//   HomeHero { items: home.heroItems; playlistId: home.playlistId; width: page.width }
FocusScope {
    id: hero
    // heroItem values (HeroCarousel::itemsValue).
    property var items: []
    property int playlistId: 0
    property bool tv: UiServices.tv
    readonly property alias carousel: carousel
    readonly property heroTexts texts: carousel.labels
    readonly property heroLayout layout: carousel.layoutFor(hero.width, hero.height)
    // Play or Open takes the focus once there is an item (on a television).
    property bool autofocus: hero.tv
    property bool focusTaken: false
    readonly property int itemCount: carousel.count
    function takeFirstFocus() {
        if (!hero.autofocus || hero.focusTaken || hero.itemCount === 0)
            return;
        hero.focusTaken = true;
        actions.focusPrimary();
    }
    onItemCountChanged: hero.takeFirstFocus()
    Component.onCompleted: hero.takeFirstFocus()

    objectName: "home-hero"
    implicitWidth: 1280
    implicitHeight: carousel.heightFor(hero.tv)
    height: implicitHeight
    clip: true

    HeroCarousel {
        id: carousel
        items: hero.items
        playlistId: hero.playlistId
        reduceMotion: UiServices.reduceMotion
        hovered: pointer.hovered
        focusedWithin: hero.activeFocus
        view: pages
        texts: L10n.texts
    }

    HoverHandler {
        id: pointer
    }

    // One page per item; a swipe moves by whole pages.
    ListView {
        id: pages
        objectName: "home-hero-pages"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        boundsBehavior: Flickable.StopAtBounds
        interactive: carousel.count > 1
        model: carousel.items
        onMovementEnded: carousel.pageSettled(pages.indexAt(pages.contentX + pages.width / 2, pages.height / 2))
        delegate: DetailBackdrop {
            required property heroItem modelData
            required property int index
            objectName: "home-hero-page-" + index
            width: pages.width
            height: pages.height
            variant: "series"
            title: modelData.title
            backdropUrl: modelData.backdropUrl
            posterUrl: modelData.posterUrl
            playlistId: hero.playlistId
            reduceMotion: carousel.reduceMotion
        }
    }

    // The current item's poster, 24 from the end edge and 32 from the bottom.
    Repeater {
        model: hero.layout.posterShown ? carousel.items : []
        delegate: HeroPoster {
            id: poster
            required property heroItem modelData
            required property int index
            objectName: "poster:" + modelData.keyText + "#" + index
            anchors.right: hero.right
            anchors.rightMargin: 24
            anchors.bottom: hero.bottom
            anchors.bottomMargin: 32
            width: hero.layout.posterWidth
            height: hero.layout.posterHeight
            item: modelData
            playlistId: hero.playlistId
            opacity: poster.index === carousel.currentIndex ? 1 : 0
            visible: opacity > 0
            Behavior on opacity {
                NumberAnimation { duration: carousel.fadeMs }
            }
        }
    }

    // The text block: the current item's information over the actions.
    Column {
        id: textBlock
        objectName: "home-hero-text"
        visible: carousel.count > 0
        anchors.left: hero.left
        anchors.leftMargin: hero.layout.textStart
        anchors.bottom: hero.bottom
        anchors.bottomMargin: 32
        width: hero.layout.textWidth
        spacing: 24

        Item {
            id: infoStack
            width: textBlock.width
            // The tallest block: each stands on the actions, so the shorter
            // ones leave only empty room above them.
            height: {
                let tallest = 0;
                for (let i = 0; i < blocks.count; ++i) {
                    const block = blocks.itemAt(i);
                    if (block)
                        tallest = Math.max(tallest, block.implicitHeight);
                }
                return tallest;
            }
            Repeater {
                id: blocks
                model: carousel.items
                delegate: HeroInfoBlock {
                    id: block
                    required property heroItem modelData
                    required property int index
                    objectName: modelData.keyText + "#" + index
                    anchors.bottom: infoStack.bottom
                    width: infoStack.width
                    item: modelData
                    texts: hero.texts
                    opacity: block.index === carousel.currentIndex ? 1 : 0
                    visible: opacity > 0
                    Behavior on opacity {
                        NumberAnimation { duration: carousel.fadeMs }
                    }
                }
            }
        }

        HeroActions {
            id: actions
            width: textBlock.width
            carousel: carousel
            texts: hero.texts
        }
    }
}
