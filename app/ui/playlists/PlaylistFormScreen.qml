pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The playlist form: adding an Xtream login, an M3U link or file, or editing
// a stored playlist. From 840 wide the hero card (340) stands at the start
// side beside the form column; narrower, a compact header with a back arrow
// tops the column. The column scrolls its sections (content at most 620
// wide, centred) above the footer; the whole form is one traversal group
// moved by rows. The edit page shows a skeleton while its playlist loads,
// the gone state, or the load error with its retry. Each section, the
// footer and the flow's dialog are files of their own, handed the form's
// part they draw.
FocusScope {
    id: screenRoot
    objectName: "playlists-form-screen"
    property string screenName
    property string pageLocation
    property var pageId
    readonly property bool wide: width >= 840
    readonly property playlistFormLabels labels: page.labels
    readonly property playlistFormChoices choices: page.choices
    // The content of the flow's dialog, in its popup.
    property Item dialogItems: null

    // Back: a running check is cancelled and the page stays; an open
    // dialog closes.
    function handleBack() {
        return page.handleBack();
    }
    function findKeyed(item, key) {
        if (!item)
            return null;
        if (item.objectName === key)
            return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = screenRoot.findKeyed(item.children[i], key);
            if (found)
                return found;
        }
        return null;
    }
    function focusKey(key) {
        // The dialog's items live in its popup, outside the page's items.
        const target = screenRoot.findKeyed(screenRoot, key) ?? screenRoot.findKeyed(screenRoot.dialogItems, key);
        if (!target || !target.visible)
            return;
        // A request that waited for a frame never takes the focus out of the
        // open dialog; the dialog asks again when it closes.
        if (screenRoot.dialogItems && screenRoot.dialogItems.visible && UiServices.keys
                && !UiServices.keys.navigator.isWithinSubtree(target, screenRoot.dialogItems))
            return;
        // Brought into view with the focus (a notice above the visible part
        // of the form, a field in error), once the columns around it have
        // placed what just appeared.
        for (let p = target.parent; p && p !== screenRoot; p = p.parent) {
            if (typeof p.forceLayout === "function")
                p.forceLayout();
        }
        if (!UiServices.keys) {
            target.forceActiveFocus();
            return;
        }
        // A field in error below the notice: the notice comes into view too.
        const notice = screenRoot.findKeyed(screenRoot, "playlists-banner");
        if (notice && notice.visible && notice !== target)
            UiServices.keys.navigator.revealItem(notice, false);
        UiServices.keys.navigator.focusItem(target, false);
    }

    PlaylistFormPage {
        id: page
        pageLocation: screenRoot.pageLocation
        pageId: screenRoot.pageId
        texts: L10n.texts
        onFocusRequested: key => screenRoot.focusKey(key)
    }

    Column {
        objectName: "playlists-form-loading"
        visible: page.loading
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 16
        SkeletonLine {
            lineWidth: 80
        }
        Column {
            width: parent.width
            spacing: 12
            Repeater {
                model: 3
                delegate: SkeletonBox {
                    width: parent.width
                    height: 48
                    radius: 12
                }
            }
        }
    }

    EmptyState {
        objectName: "playlists-form-missing"
        anchors.fill: parent
        visible: page.missing
        focus: visible
        icon: "playlistPlay"
        title: screenRoot.labels.missingTitle
        message: screenRoot.labels.missingMessage
        actionLabel: screenRoot.labels.back
        actionIcon: "back"
        action: () => page.goBack()
        actionAutofocus: page.missing
    }

    ErrorState {
        objectName: "playlists-form-error"
        anchors.fill: parent
        visible: page.failed
        focus: visible
        retry: () => page.retry()
        retryAutofocus: page.failed
    }

    // The form once the page has one (a delegate, so that it is made in
    // this file's context).
    Repeater {
        model: page.ready ? 1 : 0

        delegate: FocusScope {
            id: formView
            objectName: "playlists-form"
            width: screenRoot.width
            height: screenRoot.height
            focus: true
            readonly property PlaylistFormModel form: page.form
            // The form's parts: each notifies only what it holds.
            readonly property PlaylistFormModePart mode: formView.form.mode
            readonly property PlaylistXtreamPart login: formView.form.xtream
            readonly property PlaylistM3uPart m3u: formView.form.m3u
            readonly property PlaylistNamePart nameField: formView.form.name
            readonly property PlaylistGuidePart guide: formView.form.guide
            readonly property PlaylistOptionsPart options: formView.form.options
            readonly property PlaylistStatusPart status: formView.form.status
            readonly property PlaylistFormDialogPart flowDialog: formView.form.dialog
            readonly property playlistBanner banner: formView.status.banner
            readonly property real contentWidth: Math.min(620, formColumn.width - 32)
            Nav.group: true
            Nav.policy: Nav.Rows
            Nav.edge: Nav.Stop

            Component.onCompleted: {
                if (UiServices.tv)
                    Qt.callLater(() => screenRoot.focusKey(formView.mode.firstFieldKey));
            }

            PlaylistHeroCard {
                id: hero
                visible: screenRoot.wide
                anchors.left: parent.left
                anchors.leftMargin: 24
                anchors.top: parent.top
                anchors.topMargin: 24
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 24
                width: screenRoot.wide ? 340 : 0
                form: formView.form
                labels: screenRoot.labels
            }

            Item {
                id: formColumn
                anchors.left: screenRoot.wide ? hero.right : parent.left
                anchors.leftMargin: screenRoot.wide ? 8 : 0
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom

                PlaylistCompactHeader {
                    id: compactHeader
                    anchors.left: parent.left
                    anchors.right: parent.right
                    form: formView.form
                    labels: screenRoot.labels
                    wide: screenRoot.wide
                    onCloseRequested: page.close()
                }

                Flickable {
                    id: scroller
                    objectName: "playlists-form-scroll"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: compactHeader.visible ? compactHeader.bottom : parent.top
                    anchors.bottom: footer.top
                    contentWidth: width
                    contentHeight: items.implicitHeight + 48
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true

                    Column {
                        id: items
                        x: (scroller.width - width) / 2
                        y: 24
                        width: formView.contentWidth
                        spacing: 16

                        FormChoiceGroup {
                            objectName: "playlists-mode-picker"
                            visible: formView.form.modePickerShown
                            width: parent.width
                            options: screenRoot.choices.modes
                            selected: formView.mode.name
                            choose: value => formView.form.chooseMode(value)
                        }

                        PlaylistBanner {
                            objectName: "playlists-banner"
                            visible: formView.banner.shown
                            width: parent.width
                            notice: formView.banner
                            action: () => formView.form.bannerAction()
                        }
                        PlaylistBanner {
                            objectName: "playlists-link-filled"
                            visible: formView.status.linkFilled
                            width: parent.width
                            notice: screenRoot.labels.linkFilledNotice
                        }
                        PlaylistBanner {
                            objectName: "playlists-link-refused"
                            visible: formView.status.linkRefused
                            width: parent.width
                            notice: screenRoot.labels.linkRefusedNotice
                        }

                        PlaylistConnectionSection {
                            width: parent.width
                            form: formView.form
                            mode: formView.mode
                            login: formView.login
                            m3u: formView.m3u
                            labels: screenRoot.labels
                        }

                        PlaylistNameSection {
                            width: parent.width
                            field: formView.nameField
                            labels: screenRoot.labels
                        }

                        PlaylistGuideSection {
                            width: parent.width
                            guide: formView.guide
                            labels: screenRoot.labels
                            note: page.guideNote
                        }

                        PlaylistPlaybackSection {
                            width: parent.width
                            mode: formView.mode
                            options: formView.options
                            labels: screenRoot.labels
                            choices: screenRoot.choices
                        }

                        PlaylistAdvancedSection {
                            width: parent.width
                            options: formView.options
                            labels: screenRoot.labels
                            choices: screenRoot.choices
                        }
                    }
                }

                PlaylistFormFooter {
                    id: footer
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: hint.visible ? hint.top : parent.bottom
                    form: formView.form
                    status: formView.status
                    labels: screenRoot.labels
                    contentWidth: formView.contentWidth
                    onCloseRequested: page.close()
                }
                OpenHint {
                    id: hint
                    objectName: "playlists-open-hint"
                    visible: UiServices.tv
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 8
                    mode: Theme.Remote
                    openLabel: screenRoot.labels.select
                }
            }

            PlaylistFlowDialog {
                id: dialog
                anchors.fill: parent
                form: formView.form
                flowDialog: formView.flowDialog
                labels: screenRoot.labels
                Component.onCompleted: screenRoot.dialogItems = dialog.contentRoot
            }
        }
    }
}
