import QtQuick
import Torvel

// One programme of a channel's day: the start and end times in a column of
// their own (the start in the accent colour on air), the LIVE, "Up next" and
// "Replay" chips, the title (two lines, else "No information"), season,
// episode and sub-title, the description (one line, twelve unfolded) and the
// progress on air. The More/Less button unfolds the description and is left
// out of focus traversal; holding OK does the same. Past programmes that
// cannot be replayed draw at 72 %. A focused card scrolls `flick` so that it
// stands at 0.3 of the viewport, over 120 ms (at once under reduce motion).
FocusSurface {
    id: card

    property string startText
    property string endText
    property bool airing: false
    property bool upNext: false
    property bool replayable: false
    property string title
    property string meta
    property string description
    property bool expanded: false
    property real progress: 0
    property bool dimmed: false
    property bool autofocus: false
    property real timeColumnWidth: 128
    property channelProgrammeTexts labels
    property var activateAction: null
    property var toggleAction: null
    property Flickable flick: null
    // The card took the focus by itself.
    signal tookAutofocus

    readonly property bool hasDescription: card.description !== ""

    implicitHeight: content.implicitHeight + 24
    radius: 16
    fill: Theme.surfaceContainerLowest
    shadowToken: "cardShadow"
    opacity: card.dimmed ? 0.72 : 1
    activate: () => {
        if (card.activateAction)
            card.activateAction();
    }
    // Always set, so that a hold never activates; it unfolds only a description.
    longPress: () => {
        if (card.hasDescription && card.toggleAction)
            card.toggleAction();
    }
    Accessible.role: Accessible.Button
    Accessible.name: card.title !== "" ? card.title : card.labels.noInformation

    Component.onCompleted: card.takeAutofocus()
    onAutofocusChanged: card.takeAutofocus()
    onActiveFocusChanged: {
        if (card.activeFocus)
            card.scrollIntoView(false);
    }

    function takeAutofocus() {
        if (!card.autofocus)
            return;
        card.forceActiveFocus();
        card.tookAutofocus();
    }

    // `atOnce`: without the animation (the list laid out anew).
    function scrollIntoView(atOnce) {
        if (!card.flick)
            return;
        const inContent = card.mapToItem(card.flick.contentItem, 0, 0);
        const room = card.flick.height - card.height;
        const most = Math.max(0, card.flick.contentHeight - card.flick.height);
        const target = Math.max(0, Math.min(most, inContent.y - 0.3 * room));
        scroll.stop();
        if (atOnce || Theme.reduceMotion) {
            card.flick.contentY = target;
        } else {
            scroll.to = target;
            scroll.start();
        }
    }

    NumberAnimation {
        id: scroll
        target: card.flick
        property: "contentY"
        duration: 120
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        visible: card.airing
        color: Theme.withAlpha(Theme.coral, 0.12)
    }

    Row {
        id: content
        x: 16
        y: 12
        width: card.width - 32
        spacing: 12

        Column {
            id: times
            objectName: card.objectName !== "" ? card.objectName + "-times" : ""
            width: card.timeColumnWidth
            KitText {
                objectName: card.objectName !== "" ? card.objectName + "-start" : ""
                width: parent.width
                content: card.startText
                style: Theme.titleStyle
                color: card.airing ? Theme.coral : Theme.onSurface
                maximumLineCount: 1
            }
            KitText {
                objectName: card.objectName !== "" ? card.objectName + "-end" : ""
                width: parent.width
                content: card.endText
                style: Theme.mutedBodyStyle
                maximumLineCount: 1
            }
        }

        Column {
            id: main
            width: content.width - times.width - 12 - (more.visible ? more.width + 12 : 0)
            spacing: 0

            Flow {
                objectName: card.objectName !== "" ? card.objectName + "-chips" : ""
                width: main.width
                spacing: 4
                visible: card.airing || card.upNext || card.replayable
                bottomPadding: 4
                GuideLiveBadge {
                    objectName: card.objectName !== "" ? card.objectName + "-live" : ""
                    visible: card.airing
                    text: card.labels.live
                }
                TintedBadge {
                    objectName: card.objectName !== "" ? card.objectName + "-up-next" : ""
                    visible: card.upNext
                    icon: "skipNext"
                    tone: "#8B5CFF"
                    text: card.labels.upNext
                }
                TintedBadge {
                    objectName: card.objectName !== "" ? card.objectName + "-replay" : ""
                    visible: card.replayable
                    icon: "history"
                    tone: "#19C79A"
                    text: card.labels.replay
                }
            }
            Text {
                objectName: card.objectName !== "" ? card.objectName + "-title" : ""
                width: main.width
                // Plain text, laid out by its own first strong letter.
                text: card.title !== "" ? card.title : card.labels.noInformation
                textFormat: Text.PlainText
                font: Theme.titleSmallStyle.font
                color: Theme.onSurface
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                objectName: card.objectName !== "" ? card.objectName + "-meta" : ""
                visible: card.meta !== ""
                width: main.width
                text: card.meta
                textFormat: Text.PlainText
                font: Theme.captionStyle.font
                color: Theme.onSurfaceVariant
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            Item {
                width: 1
                height: 4
                visible: card.hasDescription
            }
            Text {
                objectName: card.objectName !== "" ? card.objectName + "-description" : ""
                visible: card.hasDescription
                width: main.width
                text: card.description
                textFormat: Text.PlainText
                font: Theme.mutedBodyStyle.font
                color: Theme.onSurfaceVariant
                wrapMode: card.expanded ? Text.Wrap : Text.NoWrap
                maximumLineCount: card.expanded ? 12 : 1
                elide: Text.ElideRight
            }
            Item {
                width: 1
                height: 8
                visible: card.airing
            }
            ProgressStrip {
                objectName: card.objectName !== "" ? card.objectName + "-progress" : ""
                visible: card.airing
                width: main.width
                fraction: card.progress
            }
        }

        RoundIconButton {
            id: more
            objectName: card.objectName !== "" ? card.objectName + "-more" : ""
            visible: card.hasDescription
            activeFocusOnTab: false
            icon: card.expanded ? "expandLess" : "expandMore"
            label: card.expanded ? card.labels.less : card.labels.more
            action: () => {
                if (card.toggleAction)
                    card.toggleAction();
            }
        }
    }
}
