pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The playlist form: adding an Xtream login, an M3U link or file, or editing
// a stored playlist. From 840 wide the hero card (340) stands at the start
// side beside the form column; narrower, a compact header with a back arrow
// tops the column. The column scrolls its sections (content at most 620
// wide, centred) above the footer; the whole form is one traversal group
// moved by rows. The edit page shows a skeleton while its playlist loads,
// the gone state, or the load error with its retry.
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
            readonly property PlaylistXtreamFields login: formView.form.xtream
            readonly property PlaylistM3uFields m3u: formView.form.m3u
            readonly property PlaylistNameField nameField: formView.form.name
            readonly property PlaylistGuideRows guide: formView.form.guide
            readonly property PlaylistFormOptions options: formView.form.options
            readonly property PlaylistFormStatus status: formView.form.status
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

            // ---- hero card (wide) ----
            Item {
                id: hero
                objectName: "playlists-hero-card"
                visible: screenRoot.wide
                anchors.left: parent.left
                anchors.leftMargin: 24
                anchors.top: parent.top
                anchors.topMargin: 24
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 24
                width: screenRoot.wide ? 340 : 0
                readonly property bool small: height < 520

                ShadowBox {
                    anchors.fill: parent
                    token: "cardShadow"
                    radius: 24
                }
                GradientFill {
                    anchors.fill: parent
                    radius: 24
                    gradient: Theme.brandTintGradient
                    mirrored: hero.LayoutMirroring.enabled
                }
                Column {
                    id: heroContent
                    objectName: "playlists-hero-content"
                    readonly property real fit: Math.min(1, (hero.height - 48) / Math.max(1, implicitHeight))
                    x: 24
                    y: 24
                    width: hero.width - 48
                    spacing: hero.small ? 14 : 22
                    scale: heroContent.fit
                    transformOrigin: Item.TopLeft
                    Item {
                        readonly property real side: hero.small ? 56 : 72
                        width: side
                        height: side
                        anchors.left: parent.left
                        ShadowBox {
                            anchors.fill: parent
                            token: "brandGlowShadow"
                            radius: Math.floor(parent.side / 2)
                        }
                        GradientFill {
                            anchors.fill: parent
                            radius: width / 2
                            gradient: Theme.brandStripGradient
                            mirrored: hero.LayoutMirroring.enabled
                        }
                        KitIcon {
                            anchors.centerIn: parent
                            width: 32
                            height: 32
                            name: "liveTv"
                            color: Theme.onPrimary
                        }
                    }
                    KitText {
                        objectName: "playlists-hero-title"
                        width: parent.width
                        content: formView.form.title
                        style: Theme.headlineStyle
                        font.weight: Font.Bold
                        maximumLineCount: 3
                    }
                    KitText {
                        width: parent.width
                        content: formView.form.subtitle
                        style: Theme.mutedBodyStyle
                        maximumLineCount: 4
                    }
                    Column {
                        width: parent.width
                        spacing: 12
                        PanelFeatureRow {
                            width: parent.width
                            icon: "lock"
                            text: screenRoot.labels.tipPassword
                        }
                        PanelFeatureRow {
                            width: parent.width
                            icon: "sync"
                            text: screenRoot.labels.tipSync
                        }
                        PanelFeatureRow {
                            objectName: "playlists-hero-last-tip"
                            width: parent.width
                            icon: "list"
                            text: screenRoot.labels.tipKinds
                        }
                    }
                }
            }

            // ---- form column ----
            Item {
                id: formColumn
                anchors.left: screenRoot.wide ? hero.right : parent.left
                anchors.leftMargin: screenRoot.wide ? 8 : 0
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom

                Item {
                    id: compactHeader
                    objectName: "playlists-compact-header"
                    visible: !screenRoot.wide
                    anchors.left: parent.left
                    anchors.right: parent.right
                    height: screenRoot.wide ? 0 : Math.max(48, headerTexts.implicitHeight) + 24
                    FocusSurface {
                        id: headerBack
                        objectName: "playlists-header-back"
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        y: 16
                        width: 48
                        height: 48
                        radius: 999
                        shadowToken: "cardShadow"
                        activate: () => page.close()
                        Accessible.role: Accessible.Button
                        Accessible.name: screenRoot.labels.back
                        KitIcon {
                            anchors.centerIn: parent
                            width: 24
                            height: 24
                            name: "back"
                            color: Theme.onSurface
                            mirrored: headerBack.LayoutMirroring.enabled
                        }
                    }
                    Column {
                        id: headerTexts
                        anchors.left: headerBack.right
                        anchors.leftMargin: 16
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        y: 16
                        KitText {
                            objectName: "playlists-compact-title"
                            width: parent.width
                            content: formView.form.title
                            style: Theme.titleLargeStyle
                            font.weight: Font.Bold
                            maximumLineCount: 2
                        }
                        KitText {
                            width: parent.width
                            content: formView.form.subtitle
                            style: Theme.mutedBodyStyle
                            maximumLineCount: 2
                        }
                    }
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

                        // ---- connection ----
                        FormSection {
                            objectName: "playlists-connection"
                            width: parent.width
                            icon: formView.mode.connectionIcon
                            title: screenRoot.labels.connection

                            FormTextField {
                                visible: formView.mode.xtream
                                width: parent.width
                                fieldKey: "playlists-server-field"
                                label: screenRoot.labels.server
                                hint: screenRoot.labels.serverHint
                                value: formView.login.serverText
                                message: formView.login.serverMessage
                                onEdited: text => formView.login.serverText = text
                                onFocusLeft: if (formView.login) formView.login.leaveServerField()
                            }
                            FormTextField {
                                visible: formView.mode.xtream
                                width: parent.width
                                fieldKey: "playlists-username-field"
                                label: screenRoot.labels.username
                                hint: screenRoot.labels.username
                                value: formView.login.usernameText
                                message: formView.login.usernameMessage
                                sensitive: true
                                onEdited: text => formView.login.usernameText = text
                            }
                            FormTextField {
                                visible: formView.mode.xtream
                                width: parent.width
                                fieldKey: "playlists-password-field"
                                label: screenRoot.labels.password
                                hint: screenRoot.labels.passwordHint
                                value: formView.login.passwordText
                                message: formView.login.passwordMessage
                                obscured: formView.login.obscurePassword
                                sensitive: true
                                onEdited: text => formView.login.passwordText = text
                            }
                            FormSwitchRow {
                                objectName: "playlists-password-toggle"
                                visible: formView.mode.xtream
                                width: parent.width
                                title: screenRoot.labels.showPassword
                                value: !formView.login.obscurePassword
                                change: shown => formView.login.showPassword(shown)
                            }
                            FormTextField {
                                visible: formView.mode.m3uLink
                                width: parent.width
                                fieldKey: "playlists-m3u-url-field"
                                label: screenRoot.labels.m3uLink
                                hint: screenRoot.labels.m3uLinkHint
                                value: formView.m3u.urlText
                                message: formView.m3u.urlMessage
                                onEdited: text => formView.m3u.urlText = text
                                onFocusLeft: if (formView.m3u) formView.m3u.leaveUrlField()
                            }
                            Rectangle {
                                objectName: "playlists-m3u-file-card"
                                visible: formView.m3u.fileCardShown
                                width: parent.width
                                height: fileRow.implicitHeight + 24
                                radius: 14
                                color: Theme.surface
                                border.width: 1
                                border.color: formView.m3u.fileMessage !== "" ? Theme.error : Theme.outline
                                Row {
                                    id: fileRow
                                    x: 12
                                    y: 12
                                    width: parent.width - 24
                                    spacing: 12
                                    KitIcon {
                                        width: 28
                                        height: 28
                                        name: "file"
                                        color: Theme.primary
                                    }
                                    Column {
                                        width: parent.width - 40
                                        spacing: 4
                                        KitText {
                                            objectName: "playlists-m3u-file-name"
                                            width: parent.width
                                            content: formView.m3u.fileName
                                            style: Theme.bodyStyle
                                            LayoutMirroring.enabled: false
                                            horizontalAlignment: Text.AlignLeft
                                            elide: Text.ElideRight
                                            maximumLineCount: 2
                                        }
                                        KitText {
                                            visible: content !== ""
                                            width: parent.width
                                            content: formView.m3u.fileMessage
                                            style: Theme.captionStyle
                                            color: Theme.error
                                        }
                                        SecondaryPillButton {
                                            objectName: "playlists-m3u-file-change"
                                            label: screenRoot.labels.chooseAnother
                                            icon: "upload"
                                            action: () => formView.form.chooseFile()
                                        }
                                    }
                                }
                            }
                            Column {
                                visible: formView.m3u.fileChooserShown
                                width: parent.width
                                spacing: 6
                                SecondaryPillButton {
                                    objectName: "playlists-m3u-file-choose"
                                    label: screenRoot.labels.chooseFile
                                    icon: "upload"
                                    action: () => formView.form.chooseFile()
                                }
                                KitText {
                                    objectName: "playlists-m3u-file-message"
                                    visible: content !== ""
                                    width: parent.width
                                    content: formView.m3u.fileMessage
                                    style: Theme.captionStyle
                                    color: Theme.error
                                }
                            }
                            PlaylistBanner {
                                objectName: "playlists-no-picker"
                                visible: formView.m3u.noPickerShown
                                width: parent.width
                                notice: screenRoot.labels.noPickerNotice
                                action: () => formView.form.chooseMode("m3uUrl")
                            }
                        }

                        // ---- details ----
                        FormSection {
                            objectName: "playlists-details"
                            width: parent.width
                            icon: "edit"
                            title: screenRoot.labels.details
                            FormTextField {
                                width: parent.width
                                fieldKey: "playlists-name-field"
                                label: screenRoot.labels.name
                                hint: screenRoot.labels.nameHint
                                value: formView.nameField.text
                                message: formView.nameField.message
                                leftToRight: false
                                onEdited: text => formView.nameField.text = text
                            }
                        }

                        // ---- guide ----
                        FormSection {
                            objectName: "playlists-guide"
                            width: parent.width
                            icon: "remote"
                            title: screenRoot.labels.guide
                            Repeater {
                                // Typing in a row changes only that row's values.
                                model: formView.guide
                                delegate: Item {
                                    id: guideRow
                                    required property int index
                                    required property string link
                                    required property string message
                                    width: parent.width
                                    height: guideField.height
                                    FormTextField {
                                        id: guideField
                                        anchors.left: parent.left
                                        anchors.right: removeButton.visible ? removeButton.left : parent.right
                                        anchors.rightMargin: removeButton.visible ? 8 : 0
                                        fieldKey: "playlists-epg-" + guideRow.index
                                        hint: screenRoot.labels.guideHint
                                        value: guideRow.link
                                        message: guideRow.message
                                        onEdited: text => formView.guide.edit(guideRow.index, text)
                                        onFocusLeft: if (formView.guide) formView.guide.leaveRow(guideRow.index)
                                    }
                                    FocusSurface {
                                        id: removeButton
                                        objectName: "playlists-epg-remove-" + guideRow.index
                                        visible: formView.guide.canRemove
                                        anchors.right: parent.right
                                        y: 0
                                        width: 48
                                        height: 48
                                        radius: 999
                                        fill: "transparent"
                                        activate: () => formView.guide.drop(guideRow.index)
                                        Accessible.role: Accessible.Button
                                        Accessible.name: screenRoot.labels.removeEpg
                                        KitIcon {
                                            anchors.centerIn: parent
                                            width: 24
                                            height: 24
                                            name: "remove"
                                            color: Theme.onSurfaceVariant
                                        }
                                    }
                                }
                            }
                            SecondaryPillButton {
                                objectName: "playlists-add-epg"
                                visible: formView.guide.canAdd
                                label: screenRoot.labels.addEpg
                                icon: "addLink"
                                action: () => formView.guide.append()
                            }
                            KitText {
                                width: parent.width
                                content: page.guideNote
                                style: Theme.mutedBodyStyle
                            }
                        }

                        // ---- playback ----
                        FormSection {
                            objectName: "playlists-playback"
                            width: parent.width
                            icon: "play"
                            title: screenRoot.labels.playback
                            FormChoiceGroup {
                                width: parent.width
                                caption: screenRoot.labels.userAgent
                                options: screenRoot.choices.userAgents
                                selected: formView.options.userAgentName
                                choose: value => formView.options.chooseUserAgent(value)
                            }
                            FormTextField {
                                visible: formView.options.customUserAgent
                                width: parent.width
                                fieldKey: "playlists-ua-custom-field"
                                hint: screenRoot.labels.customUaHint
                                value: formView.options.customUserAgentText
                                message: formView.options.userAgentMessage
                                onEdited: text => formView.options.customUserAgentText = text
                            }
                            FormChoiceGroup {
                                visible: !formView.mode.xtream
                                width: parent.width
                                caption: screenRoot.labels.encoding
                                options: screenRoot.choices.encodings
                                selected: formView.options.encodingName
                                choose: value => formView.options.chooseEncoding(value)
                            }
                        }

                        // ---- advanced ----
                        FormSection {
                            objectName: "playlists-advanced"
                            width: parent.width
                            FocusSurface {
                                id: advancedHeader
                                objectName: "playlists-advanced-toggle"
                                width: parent.width
                                height: 52
                                radius: 14
                                fill: "transparent"
                                activate: () => formView.options.flipAdvanced()
                                Accessible.role: Accessible.Button
                                Accessible.name: screenRoot.labels.advanced
                                Row {
                                    anchors.left: parent.left
                                    anchors.leftMargin: 4
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 12
                                    Rectangle {
                                        width: 36
                                        height: 36
                                        radius: 10
                                        color: Theme.toneFill(Theme.Accent)
                                        KitIcon {
                                            anchors.centerIn: parent
                                            width: 20
                                            height: 20
                                            name: "tune"
                                            color: Theme.toneInk(Theme.Accent)
                                        }
                                    }
                                    KitText {
                                        anchors.verticalCenter: parent.verticalCenter
                                        content: screenRoot.labels.advanced
                                        style: Theme.titleStyle
                                    }
                                }
                                KitIcon {
                                    objectName: "playlists-advanced-arrow"
                                    anchors.right: parent.right
                                    anchors.rightMargin: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 24
                                    height: 24
                                    name: "chevron"
                                    rotation: formView.options.advancedOpen ? -90 : 90
                                    color: Theme.onSurfaceVariant
                                }
                            }
                            FormChoiceGroup {
                                visible: formView.options.loginOptionsShown
                                width: parent.width
                                caption: screenRoot.labels.liveFormat
                                options: screenRoot.choices.liveFormats
                                selected: formView.options.liveFormatName
                                choose: value => formView.options.chooseLiveFormat(value)
                            }
                            FormSwitchRow {
                                objectName: "playlists-bad-cert"
                                visible: formView.options.advancedOpen
                                width: parent.width
                                title: screenRoot.labels.badCert
                                subtitle: screenRoot.labels.badCertSub
                                value: formView.options.allowBadCert
                                change: allow => formView.options.allowBadCert = allow
                            }
                            FormChoiceGroup {
                                visible: formView.options.advancedOpen
                                width: parent.width
                                caption: screenRoot.labels.refresh
                                options: screenRoot.choices.refreshes
                                selected: formView.options.refreshHours
                                choose: value => formView.options.chooseRefreshHours(value)
                            }
                            FormChoiceGroup {
                                visible: formView.options.loginOptionsShown
                                width: parent.width
                                caption: screenRoot.labels.catchupStyle
                                options: screenRoot.choices.catchupStyles
                                selected: formView.options.catchupStyleName
                                choose: value => formView.options.chooseCatchupStyle(value)
                            }
                            FormStepper {
                                visible: formView.options.advancedOpen
                                width: parent.width
                                caption: screenRoot.labels.correction
                                valueText: formView.options.correction.text
                                canDown: formView.options.correction.canStepDown
                                canUp: formView.options.correction.canStepUp
                                step: direction => formView.options.stepCorrectionBy(direction)
                                minusKey: "playlists-correction-minus"
                                plusKey: "playlists-correction-plus"
                            }
                        }
                    }
                }

                // ---- footer ----
                Item {
                    id: footer
                    objectName: "playlists-footer"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: hint.visible ? hint.top : parent.bottom
                    height: 80
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: Theme.outlineVariant
                    }
                    Row {
                        id: footerRow
                        x: (footer.width - width) / 2
                        anchors.verticalCenter: parent.verticalCenter
                        width: formView.contentWidth
                        spacing: 12
                        readonly property real share: (width - spacing) / 5
                        SecondaryPillButton {
                            objectName: "playlists-cancel-footer"
                            visible: !formView.status.checking
                            width: footerRow.share * 2
                            label: screenRoot.labels.cancel
                            action: () => page.close()
                        }
                        PrimaryPillButton {
                            objectName: "playlists-check-save"
                            visible: !formView.status.checking
                            width: footerRow.share * 3
                            label: screenRoot.labels.checkSave
                            icon: "checklist"
                            action: () => formView.form.submitForm()
                        }
                        SecondaryPillButton {
                            objectName: "playlists-cancel-check"
                            visible: formView.status.checking
                            width: footerRow.share * 2
                            label: screenRoot.labels.cancel
                            action: () => formView.form.cancelRunningCheck()
                        }
                        PrimaryPillButton {
                            objectName: "playlists-checking"
                            visible: formView.status.checking
                            width: footerRow.share * 3
                            opacity: Theme.disabledOpacity
                            label: screenRoot.labels.checking
                            icon: "hourglass"
                        }
                    }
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

            // ---- the flow's dialogs ----
            DialogFrame {
                id: dialog
                objectName: "playlists-dialog"
                anchors.fill: parent
                shown: formView.flowDialog.shown
                dismiss: () => formView.form.dismissDialog()
                Component.onCompleted: screenRoot.dialogItems = dialog.contentRoot
                readonly property bool unreachable: formView.flowDialog.unreachable

                Column {
                    width: parent.width
                    spacing: 16
                    Item {
                        width: parent.width
                        height: 72
                        visible: dialog.unreachable
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 72
                            height: 72
                            radius: 36
                            color: Theme.toneFill(Theme.Danger)
                            KitIcon {
                                anchors.centerIn: parent
                                width: 36
                                height: 36
                                name: formView.flowDialog.icon
                                color: Theme.toneInk(Theme.Danger)
                            }
                        }
                    }
                    KitText {
                        objectName: "playlists-dialog-title"
                        width: parent.width
                        content: formView.flowDialog.title
                        style: Theme.titleLargeStyle
                        horizontalAlignment: dialog.unreachable ? Text.AlignHCenter : Text.AlignLeft
                    }
                    KitText {
                        objectName: "playlists-dialog-message"
                        width: parent.width
                        content: formView.flowDialog.message
                        style: Theme.mutedBodyStyle
                        horizontalAlignment: dialog.unreachable ? Text.AlignHCenter : Text.AlignLeft
                    }
                    DialogActions {
                        visible: dialog.unreachable
                        width: parent.width
                        SecondaryPillButton {
                            objectName: "playlists-dialog-use-anyway"
                            label: screenRoot.labels.useAnyway
                            action: () => formView.form.answerDialog("useAnyway")
                        }
                        PrimaryPillButton {
                            objectName: "playlists-dialog-retry"
                            autofocus: dialog.unreachable
                            label: screenRoot.labels.tryAgain
                            action: () => formView.form.answerDialog("retry")
                        }
                        SecondaryPillButton {
                            objectName: "playlists-dialog-cancel"
                            label: screenRoot.labels.cancel
                            action: () => formView.form.answerDialog("cancel")
                        }
                    }
                    DialogActions {
                        visible: !dialog.unreachable
                        width: parent.width
                        PrimaryPillButton {
                            objectName: "playlists-dialog-ok"
                            autofocus: !dialog.unreachable
                            label: screenRoot.labels.ok
                            action: () => formView.form.dismissDialog()
                        }
                    }
                }
            }
        }
    }
}
