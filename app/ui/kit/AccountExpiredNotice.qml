import QtQuick
import Torvel

// The banner of an expired Xtream account of the active playlist ("expiryBanner"):
// the busy-calendar circle, the title and the message, and "Pick another
// playlist" ("expiryBannerAction"), which replaces the location with the
// playlists tab. From 560 wide inside the frame everything stands in one
// row; narrower, the button goes under the texts at the start side. The
// compact form is lower. Not shown, it is an empty box of no size.
Item {
    id: notice
    property bool compact: false
    property real margin: 0
    readonly property bool shown: noticeState.shown
    readonly property real innerWidth: Math.max(0, notice.width - 2 * notice.margin - 32)
    readonly property bool oneRow: noticeState.oneRow(notice.innerWidth)
    readonly property real verticalPadding: notice.compact ? 8 : 16
    readonly property real leadGap: notice.oneRow && !notice.compact ? 16 : 12

    visible: notice.shown
    implicitHeight: notice.shown ? frame.height + 2 * notice.margin : 0

    AccountExpiredNoticeState {
        id: noticeState
        texts: L10n.texts
    }

    Rectangle {
        id: frame
        objectName: "expiryBanner"
        visible: notice.shown
        x: notice.margin
        y: notice.margin
        width: Math.max(0, notice.width - 2 * notice.margin)
        height: body.height + 2 * notice.verticalPadding
        radius: 16
        color: Theme.withAlpha(Theme.primary, 0.12)

        Item {
            id: body
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            y: notice.verticalPadding
            height: notice.oneRow ? Math.max(lead.height, pickButton.height)
                                  : lead.height + 12 + pickButton.height

            Item {
                id: lead
                anchors.left: parent.left
                anchors.right: notice.oneRow ? pickButton.left : parent.right
                anchors.rightMargin: notice.oneRow ? notice.leadGap : 0
                y: notice.oneRow ? Math.max(0, (pickButton.height - lead.height) / 2) : 0
                height: Math.max(circle.height, texts.implicitHeight)

                GradientFill {
                    id: circle
                    objectName: "expiryBanner-icon"
                    anchors.left: parent.left
                    y: (lead.height - height) / 2
                    width: 48
                    height: 48
                    radius: 24
                    gradient: Theme.alertTintGradient
                    KitIcon {
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        name: "eventBusy"
                        color: Theme.primary
                    }
                }
                Column {
                    id: texts
                    anchors.left: circle.right
                    anchors.leftMargin: notice.leadGap
                    anchors.right: parent.right
                    y: (lead.height - texts.implicitHeight) / 2
                    spacing: notice.compact && notice.oneRow ? 0 : 2
                    KitText {
                        objectName: "expiryBanner-title"
                        width: parent.width
                        content: noticeState.title
                        style: notice.compact && notice.oneRow ? Theme.labelStyle : Theme.titleStyle
                        color: Theme.primary
                        maximumLineCount: notice.compact && notice.oneRow ? 1 : 2
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                    }
                    KitText {
                        objectName: "expiryBanner-message"
                        width: parent.width
                        content: noticeState.message
                        style: Theme.mutedBodyStyle
                        maximumLineCount: notice.compact && notice.oneRow ? 1 : 3
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                    }
                }
            }

            SecondaryPillButton {
                id: pickButton
                objectName: "expiryBannerAction"
                // Placed by x rather than anchors: an anchor that changes
                // with the width would stretch the button. At the end in one
                // row, else under the texts at the start; mirrored by hand.
                readonly property bool atRight: notice.oneRow !== body.LayoutMirroring.enabled
                x: pickButton.atRight ? body.width - pickButton.width : 0
                y: notice.oneRow ? Math.max(0, (lead.height - pickButton.height) / 2) : lead.height + 12
                width: Math.min(implicitWidth, notice.oneRow ? body.width / 2 : body.width)
                label: noticeState.actionLabel
                icon: "playlistPlay"
                action: () => noticeState.pickAnother()
            }
        }
    }
}
