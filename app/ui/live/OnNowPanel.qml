import QtQuick
import Torvel

// The programme on air now: LIVE and "On now", the title, its times with the
// minutes left, its progress, then "Watch live" and, when it can be
// replayed, "Start over" (side by side above 320 wide, else stacked). No
// button takes the first focus.
ToneCard {
    id: panel
    required property OnNowPanelModel model
    readonly property var labels: panel.model.labels(L10n.texts)
    readonly property bool sideBySide: panel.model.canStartOver
                                       && panel.model.buttonsSideBySide(panel.width, column.width,
                                                                        Math.max(watch.implicitWidth, over.implicitWidth))

    padding: 20

    Column {
        id: column
        width: panel.width - 2 * panel.padding
        spacing: 12
        Row {
            spacing: 8
            GuideLiveBadge {
                objectName: panel.objectName !== "" ? panel.objectName + "-live" : ""
                anchors.verticalCenter: parent.verticalCenter
                text: panel.labels.live
            }
            KitText {
                objectName: panel.objectName !== "" ? panel.objectName + "-label" : ""
                anchors.verticalCenter: parent.verticalCenter
                content: panel.labels.onNow
                style: Theme.labelStyle
                color: Theme.onSurfaceVariant
                maximumLineCount: 1
            }
        }
        KitText {
            objectName: panel.objectName !== "" ? panel.objectName + "-title" : ""
            width: column.width
            content: panel.model.title
            style: Theme.titleStyle
            maximumLineCount: 2
        }
        KitText {
            objectName: panel.objectName !== "" ? panel.objectName + "-times" : ""
            width: column.width
            // Read again whenever the minutes left change.
            content: panel.model.minutesLeft >= 0 ? panel.model.timesText(L10n.texts) : ""
            style: Theme.mutedBodyStyle
            maximumLineCount: 2
        }
        ProgressStrip {
            objectName: panel.objectName !== "" ? panel.objectName + "-progress" : ""
            width: column.width
            fraction: panel.model.progress
        }
        Grid {
            id: buttons
            objectName: panel.objectName !== "" ? panel.objectName + "-buttons" : ""
            width: column.width
            columns: panel.sideBySide ? 2 : 1
            spacing: 8
            readonly property real buttonWidth: panel.model.canStartOver
                                                ? (panel.sideBySide ? (column.width - 8) / 2 : column.width)
                                                : watch.implicitWidth
            PrimaryPillButton {
                id: watch
                objectName: panel.objectName !== "" ? panel.objectName + "-watch-live" : ""
                width: buttons.buttonWidth
                icon: "liveTv"
                label: panel.labels.watchLive
                action: () => panel.model.watchLive()
            }
            SecondaryPillButton {
                id: over
                objectName: panel.objectName !== "" ? panel.objectName + "-start-over" : ""
                visible: panel.model.canStartOver
                width: buttons.buttonWidth
                icon: "replay"
                label: panel.labels.startOver
                action: panel.model.canStartOver ? () => panel.model.startOver() : null
            }
        }
    }
}
