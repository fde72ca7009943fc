pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/account/check": the back header with "Connection check" and the
// playlist's name over the skeleton, the load error, "No playlist yet" or
// the check: the summary card with "Run again", then the five checks in
// one card, at most 760 wide and centred.
FocusScope {
    id: screenRoot
    objectName: "connection-check-screen"
    property string screenName
    property string pageLocation
    property var pageId
    readonly property alias controller: ctl

    ConnectionCheckPage {
        id: ctl
        texts: L10n.texts
        pageLocation: screenRoot.pageLocation
    }

    BackHeader {
        id: header
        objectName: "connection-check-header"
        anchors.left: parent.left
        anchors.right: parent.right
        title: ctl.title
        subtitle: ctl.subtitle
        subtitleDirection: ctl.subtitle !== "" ? ctl.subtitleDirection : ""
    }

    // The area under the header where the chosen body stands.
    Item {
        id: bodyArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
    }

    FocusScope {
        id: loadingBody
        x: bodyArea.x
        y: bodyArea.y
        width: bodyArea.width
        height: bodyArea.height
        visible: ctl.body === ConnectionCheckPage.Loading
        focus: ctl.body === ConnectionCheckPage.Loading
        Flickable {
            anchors.fill: parent
            id: loadingScroller
            objectName: "connection-check-loading"
            contentWidth: width
            contentHeight: loadingColumn.height + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            SkeletonScope {
                id: loadingColumn
                width: Math.min(760, loadingScroller.width - 32)
                x: (loadingScroller.width - width) / 2
                y: 16
                height: skeletonColumn.height
                Column {
                    id: skeletonColumn
                    width: parent.width
                    spacing: 12
                    // 80 high, then 16 (4 here and the column's 12).
                    Item {
                        width: skeletonColumn.width
                        height: 84
                        SkeletonBox {
                            width: parent.width
                            height: 80
                            radius: 24
                        }
                    }
                    Repeater {
                        model: 5
                        SkeletonBox {
                            width: skeletonColumn.width
                            height: 48
                            radius: 16
                        }
                    }
                }
            }
        }
    }
    FocusScope {
        id: failedBody
        x: bodyArea.x
        y: bodyArea.y
        width: bodyArea.width
        height: bodyArea.height
        visible: ctl.body === ConnectionCheckPage.Failed
        focus: ctl.body === ConnectionCheckPage.Failed
        ErrorState {
            anchors.fill: parent
            objectName: "connection-check-error"
            retry: () => ctl.retry()
            retryAutofocus: true
        }
    }
    FocusScope {
        id: emptyBody
        x: bodyArea.x
        y: bodyArea.y
        width: bodyArea.width
        height: bodyArea.height
        visible: ctl.body === ConnectionCheckPage.Empty
        focus: ctl.body === ConnectionCheckPage.Empty
        EmptyState {
            anchors.fill: parent
            objectName: "connection-check-empty"
            icon: "playlistAdd"
            title: ctl.noPlaylistTitle
            message: ctl.emptyMessage
            actionLabel: ctl.addPlaylistLabel
            actionIcon: "add"
            action: () => ctl.addPlaylist()
            actionAutofocus: true
        }
    }
    FocusScope {
        id: checkBody
        x: bodyArea.x
        y: bodyArea.y
        width: bodyArea.width
        height: bodyArea.height
        visible: ctl.body === ConnectionCheckPage.Check
        focus: ctl.body === ConnectionCheckPage.Check
        Flickable {
            anchors.fill: parent
            id: scroller
            objectName: "connection-check-body"
            readonly property real columnWidth: Math.min(760, scroller.width - 32)
            readonly property real columnX: (scroller.width - scroller.columnWidth) / 2
            contentWidth: width
            contentHeight: items.y + items.height + 16
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            ToneCard {
                id: summary
                objectName: "connection-check-summary"
                readonly property bool inline: ctl.buttonInline(summary.width)
                x: scroller.columnX
                y: 16
                width: scroller.columnWidth
                padding: 20
                tone: ctl.summary.toned ? ctl.summary.tone : -1
                implicitHeight: summaryBody.height + 40

                Item {
                    id: summaryBody
                    width: summary.width - 40
                    height: summary.inline ? Math.max(summaryLead.height, runAgain.height)
                                           : summaryLead.height + 16 + runAgain.height
                    Item {
                        id: summaryLead
                        anchors.left: parent.left
                        anchors.right: summary.inline ? runAgain.left : parent.right
                        anchors.rightMargin: summary.inline ? 16 : 0
                        y: summary.inline ? Math.max(0, (runAgain.height - height) / 2) : 0
                        height: Math.max(summaryBadge.height, summaryTexts.implicitHeight)
                        IconBadge {
                            id: summaryBadge
                            objectName: "connection-check-summary-badge"
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            icon: ctl.summary.icon
                            tone: ctl.summary.tone
                            filled: ctl.summary.filled
                            size: 48
                        }
                        Column {
                            id: summaryTexts
                            anchors.left: summaryBadge.right
                            anchors.leftMargin: 16
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            KitText {
                                objectName: "connection-check-summary-title"
                                width: parent.width
                                horizontalAlignment: Text.AlignLeft
                                content: ctl.summary.title
                                style: Theme.titleStyle
                            }
                            KitText {
                                objectName: "connection-check-summary-message"
                                width: parent.width
                                horizontalAlignment: Text.AlignLeft
                                content: ctl.summary.message
                                style: Theme.bodyStyle
                            }
                        }
                    }
                    PrimaryPillButton {
                        id: runAgain
                        objectName: "connection-check-run-again"
                        // Placed by x: at the end in one row, else under the
                        // texts at full width; mirrored by hand.
                        readonly property bool atRight: !summaryBody.LayoutMirroring.enabled
                        x: summary.inline ? (runAgain.atRight ? summaryBody.width - width : 0) : 0
                        y: summary.inline ? 0 : summaryLead.height + 16
                        width: summary.inline ? Math.min(implicitWidth, summaryBody.width / 2) : summaryBody.width
                        label: ctl.runAgainLabel
                        icon: "refresh"
                        action: ctl.running ? null : () => ctl.runAgain()
                        autofocus: true
                    }
                }
            }

            ToneCard {
                id: items
                objectName: "connection-check-items"
                x: scroller.columnX
                y: summary.y + summary.height + 16
                width: scroller.columnWidth
                padding: 0
                implicitHeight: itemColumn.height

                Column {
                    id: itemColumn
                    width: items.width
                    Repeater {
                        model: ctl.rows
                        delegate: Column {
                            id: rowCell
                            required property checkRow modelData
                            required property int index
                            width: itemColumn.width
                            Rectangle {
                                visible: rowCell.index > 0
                                x: 16
                                width: parent.width - 32
                                height: 1
                                color: Theme.hairline
                            }
                            CheckItemRow {
                                objectName: "connection-check-row-" + rowCell.modelData.item
                                width: parent.width
                                view: rowCell.modelData
                                timeInline: ctl.timeInline(screenRoot.width)
                            }
                        }
                    }
                }
            }
        }
    }
}
