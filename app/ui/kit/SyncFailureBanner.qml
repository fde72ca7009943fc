pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The catalog's freshness: the last-updated pill; after a failed sync a
// card says the provider did not answer, with the pill and, given a
// callback, "Retry".
Item {
    id: banner
    property var lastUpdate: null
    property bool failed: false
    property var retry: null
    // The widest the pill may grow when the banner is only the pill.
    property real maximumWidth: 480

    implicitWidth: banner.failed ? banner.maximumWidth : pill.implicitWidth
    implicitHeight: banner.failed ? card.implicitHeight : pill.implicitHeight

    component UpdatedPill: Rectangle {
        id: pillBox
        property real maximumWidth: 480
        implicitWidth: Math.min(pillLabel.implicitWidth + 24, pillBox.maximumWidth)
        implicitHeight: pillLabel.implicitHeight + 12
        width: implicitWidth
        height: implicitHeight
        radius: height / 2
        color: Theme.surfaceContainerLowest
        KitText {
            id: pillLabel
            objectName: banner.objectName !== "" ? banner.objectName + "-updated" : ""
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, pillBox.maximumWidth - 24)
            content: L10n.texts.lastUpdatedText(banner.lastUpdate)
            style: Theme.mutedBodyStyle
            maximumLineCount: 2
        }
    }

    UpdatedPill {
        id: pill
        visible: !banner.failed
        maximumWidth: banner.maximumWidth
    }

    Rectangle {
        id: card
        visible: banner.failed
        width: banner.width
        implicitHeight: cardColumn.implicitHeight + 32
        height: implicitHeight
        radius: 16
        color: Theme.withAlpha(Theme.primary, 0.12)
        Column {
            id: cardColumn
            x: 16
            y: 16
            width: card.width - 32
            spacing: 12
            Row {
                width: parent.width
                spacing: 12
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    name: "cloudOff"
                    color: Theme.primary
                }
                KitText {
                    objectName: banner.objectName !== "" ? banner.objectName + "-message" : ""
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 36
                    content: Kit.text(L10n.texts, Kit.ProviderDidNotAnswer)
                    style: Theme.bodyStyle
                    maximumLineCount: 3
                }
            }
            Flow {
                width: parent.width
                spacing: 12
                UpdatedPill {
                    maximumWidth: cardColumn.width
                }
                SecondaryPillButton {
                    objectName: banner.objectName !== "" ? banner.objectName + "-retry" : ""
                    visible: typeof banner.retry === "function"
                    label: Kit.text(L10n.texts, Kit.Retry)
                    icon: "refresh"
                    action: banner.retry
                }
            }
        }
    }
}
