pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/about/legal/:doc": the privacy policy or the terms of use, read section
// by section. Back (focused first), the title, the date line and one card
// per section in a column at the start side, at most 680 wide. The arrows
// scroll through a long section before the focus moves on; a card taking
// the focus is revealed near the top. The page scrolls itself: the
// navigator's own reveal is off for its view.
FocusScope {
    id: page
    objectName: "legal-page"
    property string screenName
    property string pageLocation
    // The card that has the focus, or null.
    property Item focusedCard: null
    readonly property real pagePadding: Kit.pageSidePadding(page.width)
    readonly property real minOffset: flick.originY - flick.topMargin
    readonly property real maxOffset: Math.max(page.minOffset, flick.originY + flick.contentHeight
                                               + flick.bottomMargin - flick.height)

    LegalPage {
        id: legal
        pageLocation: page.pageLocation
        texts: L10n.texts
        reduceMotion: UiServices.reduceMotion
    }

    // The card's top in the view's content, before its focus scaling.
    function contentTop(item) {
        let y = 0;
        for (let i = item; i && i !== flick.contentItem; i = i.parent)
            y += i.y;
        return y;
    }

    function scrollTo(offset) {
        legal.scrollView(flick, offset);
    }

    function reveal(card) {
        const top = page.contentTop(card) - flick.contentY;
        const offset = legal.revealOffset(flick.height, flick.contentY, top, card.height, page.minOffset,
                                          page.maxOffset);
        if (Math.abs(offset - (legal.scrolling ? legal.scrollTarget : flick.contentY)) >= 1)
            page.scrollTo(offset);
    }

    function preHandleKey(key, modifiers, repeat) {
        const card = page.focusedCard;
        if (!card || !card.activeFocus)
            return false;
        const step = legal.arrowStep(key, flick.height, flick.contentY, page.contentTop(card) - flick.contentY,
                                     card.height, card.position, page.minOffset, page.maxOffset);
        if (step.kind === LegalPage.StepKind.Scroll) {
            page.scrollTo(step.offset);
            return true;
        }
        if (step.kind === LegalPage.StepKind.Up) {
            backButton.forceActiveFocus();
            if (!backButton.activeFocus)
                return false;
            page.scrollTo(page.minOffset);
            return true;
        }
        return false;
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    Flickable {
        id: flick
        objectName: "legal-scroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 2 * page.pagePadding
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Nav.reveal: false
        onMovementStarted: legal.stopScroll()

        Column {
            id: column
            objectName: "legal-column"
            anchors.left: parent.left
            anchors.leftMargin: page.pagePadding
            y: page.pagePadding
            width: Math.min(680, flick.width - 2 * page.pagePadding)
            spacing: 16

            Item {
                width: column.width
                height: backButton.height
                SecondaryPillButton {
                    id: backButton
                    objectName: "legal-back"
                    anchors.left: parent.left
                    label: legal.backLabel
                    icon: "back"
                    autofocus: true
                    action: () => legal.back()
                }
            }
            KitText {
                objectName: "legal-title"
                width: column.width
                horizontalAlignment: Text.AlignLeft
                content: legal.title
                style: Theme.headlineStyle
                maximumLineCount: 3
            }
            KitText {
                objectName: "legal-date"
                width: column.width
                horizontalAlignment: Text.AlignLeft
                content: legal.dateLine
                style: Theme.mutedBodyStyle
                maximumLineCount: 2
            }
            Repeater {
                model: legal.sections
                delegate: FocusSurface {
                    id: card
                    required property legalSectionView modelData
                    readonly property int position: card.modelData.position
                    objectName: "legalSection" + card.position
                    width: column.width
                    height: cardColumn.height + 40
                    radius: 20
                    shadowToken: "cardShadow"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: card.modelData.heading
                    onActiveFocusChanged: {
                        if (card.activeFocus) {
                            page.focusedCard = card;
                            page.reveal(card);
                        } else if (page.focusedCard === card) {
                            page.focusedCard = null;
                        }
                    }

                    Column {
                        id: cardColumn
                        x: 20
                        y: 20
                        width: card.width - 40
                        spacing: 12
                        KitText {
                            objectName: card.objectName + "-heading"
                            width: cardColumn.width
                            horizontalAlignment: Text.AlignLeft
                            content: card.modelData.heading
                            style: Theme.titleStyle
                            maximumLineCount: 4
                        }
                        Repeater {
                            model: card.modelData.paragraphs
                            delegate: Column {
                                id: paragraph
                                required property legalParagraphView modelData
                                required property int index
                                objectName: card.objectName + "-paragraph-" + paragraph.index
                                width: cardColumn.width
                                spacing: 4
                                Repeater {
                                    model: paragraph.modelData.lines
                                    delegate: Item {
                                        id: line
                                        required property legalLineView modelData
                                        required property int index
                                        objectName: paragraph.objectName + "-line-" + line.index
                                        width: paragraph.width
                                        height: lineText.height
                                        KitText {
                                            objectName: line.objectName + "-bullet"
                                            visible: line.modelData.bullet
                                            anchors.left: parent.left
                                            anchors.baseline: lineText.baseline
                                            content: "•"
                                            style: Theme.mutedBodyStyle
                                        }
                                        KitText {
                                            id: lineText
                                            objectName: line.objectName + "-text"
                                            anchors.left: parent.left
                                            anchors.leftMargin: line.modelData.bullet ? 20 : 0
                                            width: parent.width - anchors.leftMargin
                                            horizontalAlignment: Text.AlignLeft
                                            content: line.modelData.text
                                            style: Theme.mutedBodyStyle
                                            lineHeight: 1.5
                                            maximumLineCount: 1000
                                            elide: Text.ElideNone
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
