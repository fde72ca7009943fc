pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/account": the back header with "Account" and the playlist's name over
// the body its controller chooses: skeletons while loading, the load error
// with Retry, "No playlist yet", the account of an Xtream login, or the
// note that an M3U playlist has no account. The account lays out in two
// columns from 840 wide (the 340 status column with the actions, then the
// notices and the details), one column below with the actions last.
FocusScope {
    id: screenRoot
    objectName: "account-screen"
    property string screenName
    property string pageLocation
    property var pageId
    readonly property alias controller: ctl
    readonly property accountPageLabels labels: ctl.labels

    PlaylistDetailsPage {
        id: ctl
        texts: L10n.texts
        pageLocation: screenRoot.pageLocation
    }

    BackHeader {
        id: header
        objectName: "account-header"
        anchors.left: parent.left
        anchors.right: parent.right
        title: screenRoot.labels.title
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
        visible: ctl.body === PlaylistDetailsPage.Loading
        focus: ctl.body === PlaylistDetailsPage.Loading
        Flickable {
            anchors.fill: parent
            objectName: "account-loading"
            contentWidth: width
            contentHeight: loadingColumn.height + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            AccountSkeletons {
                id: loadingColumn
                x: 16
                y: 16
                width: parent.width - 32
            }
        }
    }
    FocusScope {
        id: failedBody
        x: bodyArea.x
        y: bodyArea.y
        width: bodyArea.width
        height: bodyArea.height
        visible: ctl.body === PlaylistDetailsPage.Failed
        focus: ctl.body === PlaylistDetailsPage.Failed
        ErrorState {
            anchors.fill: parent
            objectName: "account-error"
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
        visible: ctl.body === PlaylistDetailsPage.Empty
        focus: ctl.body === PlaylistDetailsPage.Empty
        EmptyState {
            anchors.fill: parent
            objectName: "account-empty"
            icon: "playlistAdd"
            title: screenRoot.labels.emptyTitle
            message: screenRoot.labels.emptyMessage
            actionLabel: screenRoot.labels.addPlaylist
            actionIcon: "add"
            action: () => ctl.addPlaylist()
            actionAutofocus: true
        }
    }
    FocusScope {
        id: notXtreamBody
        x: bodyArea.x
        y: bodyArea.y
        width: bodyArea.width
        height: bodyArea.height
        visible: ctl.body === PlaylistDetailsPage.NotXtream
        focus: ctl.body === PlaylistDetailsPage.NotXtream
        EmptyState {
            anchors.fill: parent
            objectName: "account-m3u"
            icon: "badge"
            title: screenRoot.labels.xtreamOnlyTitle
            message: screenRoot.labels.xtreamOnlyMessage
            actionLabel: screenRoot.labels.connectionCheck
            actionIcon: "network"
            action: () => ctl.openCheck()
            actionAutofocus: true
        }
    }
    FocusScope {
        id: accountBody
        x: bodyArea.x
        y: bodyArea.y
        width: bodyArea.width
        height: bodyArea.height
        visible: ctl.body === PlaylistDetailsPage.Account
        focus: ctl.body === PlaylistDetailsPage.Account
        Flickable {
            anchors.fill: parent
            id: scroller
            objectName: "account-body"
            readonly property bool wide: ctl.twoColumns(scroller.width)
            readonly property real innerWidth: scroller.width - 32
            readonly property real sideWidth: scroller.wide ? 340 : scroller.innerWidth
            readonly property real mainX: scroller.wide ? 16 + 340 + 24 : 16
            readonly property real mainWidth: scroller.wide ? scroller.innerWidth - 340 - 24 : scroller.innerWidth
            contentWidth: width
            contentHeight: content.height + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            // A box's x from the start side, mirrored in a right-to-left page.
            function startX(x: real, w: real): real {
                return scroller.LayoutMirroring.enabled ? scroller.width - x - w : x;
            }

            Item {
                id: content
                width: scroller.width
                height: scroller.wide
                        ? Math.max(actions.y + actions.height, details.y + details.height)
                        : actions.y + actions.height

                Column {
                    id: notices
                    objectName: "account-notices"
                    x: scroller.startX(scroller.mainX, width)
                    y: 16
                    width: scroller.mainWidth
                    spacing: 16
                    bottomPadding: noticeRepeater.count > 0 ? 16 : 0
                    Repeater {
                        id: noticeRepeater
                        model: ctl.notices
                        delegate: AccountNotice {
                            required property accountNotice modelData
                            objectName: modelData.key
                            width: notices.width
                            view: modelData
                            action: () => ctl.pickAnother()
                            actionAutofocus: ctl.initialFocus === PlaylistDetailsPage.PickAnother
                        }
                    }
                }
                AccountStatusCard {
                    id: statusCard
                    objectName: "account-status"
                    x: scroller.startX(16, width)
                    y: scroller.wide ? 16 : notices.y + notices.height
                    width: scroller.sideWidth
                    view: ctl.status
                }
                Item {
                    id: details
                    objectName: "account-details"
                    x: scroller.startX(scroller.mainX, width)
                    y: scroller.wide ? notices.y + notices.height : statusCard.y + statusCard.height + 16
                    width: scroller.mainWidth
                    height: ctl.hasAccount ? grid.implicitHeight : skeletons.height
                    AccountDetailsGrid {
                        id: grid
                        visible: ctl.hasAccount
                        width: parent.width
                        tiles: ctl.tiles
                        twoColumns: ctl.detailsTwoColumns(parent.width)
                    }
                    AccountSkeletons {
                        id: skeletons
                        objectName: "account-details-loading"
                        visible: !ctl.hasAccount
                        width: parent.width
                    }
                }
                Column {
                    id: actions
                    objectName: "account-actions"
                    x: scroller.startX(16, width)
                    y: scroller.wide ? statusCard.y + statusCard.height + 16 : details.y + details.height + 16
                    width: scroller.sideWidth
                    spacing: 12
                    PrimaryPillButton {
                        objectName: visible ? "account-refresh" : ""
                        visible: ctl.refreshShown
                        width: parent.width
                        label: ctl.refreshLabel
                        icon: "refresh"
                        action: ctl.refreshing ? null : () => ctl.refresh()
                        autofocus: ctl.initialFocus === PlaylistDetailsPage.Refresh
                    }
                    SecondaryPillButton {
                        objectName: "account-check"
                        width: parent.width
                        label: screenRoot.labels.connectionCheck
                        icon: "network"
                        action: () => ctl.openCheck()
                    }
                    SecondaryPillButton {
                        objectName: "account-change-login"
                        width: parent.width
                        label: screenRoot.labels.changeLogin
                        icon: "key"
                        action: () => ctl.changeLogin()
                        autofocus: ctl.initialFocus === PlaylistDetailsPage.ChangeLogin
                    }
                }
            }
        }
    }
}
