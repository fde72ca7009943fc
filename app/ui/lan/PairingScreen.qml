pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/pairing": a phone on the same network sends a playlist (or, in backup
// mode, moves a backup). The state decides everything: which body shows,
// the texts, the approval dialog, the form chooser and where the focus goes
// after a frame; this file lays it out. Wide from 720: the QR card and the
// network on the left, steps, address, activity and actions on the right;
// narrow: one column that scrolls with the header.
FocusScope {
    id: screen
    objectName: "pairing-screen"
    property string screenName
    property string pageLocation
    property var pageId
    readonly property real pageWidth: Math.min(screen.width - UiServices.safeLeft - UiServices.safeRight, 960)
    readonly property bool wide: ps.isWide(screen.width - UiServices.safeLeft - UiServices.safeRight)
    readonly property pairingTexts labels: ps.labels

    PairingPage {
        id: ps
        texts: L10n.texts
        pageLocation: screen.pageLocation
        onFocusRequested: keys => ps.focusAnswered(screen.focusFirst(keys))
        onFrameWanted: ask => screen.afterFrame(ask)
    }

    function findShown(item, key) {
        if (!item.visible)
            return null;
        if (item.objectName === key && item.enabled)
            return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = screen.findShown(item.children[i], key);
            if (found)
                return found;
        }
        return null;
    }
    function focusFirst(keys) {
        for (let i = 0; i < keys.length; ++i) {
            const item = screen.findShown(screen, keys[i]);
            if (!item)
                continue;
            if (UiServices.keys)
                UiServices.keys.navigator.focusItem(item, false);
            else
                item.forceActiveFocus();
            return true;
        }
        return false;
    }
    function afterFrame(ask) {
        const window = screen.Window.window;
        if (!window) {
            Qt.callLater(() => ps.frameDrawn());
            return;
        }
        // A wish that waits for the window's own frames may outlive the page.
        const drawn = () => {
            window.frameSwapped.disconnect(drawn);
            if (ps)
                ps.frameDrawn();
        };
        window.frameSwapped.connect(drawn);
        if (ask)
            window.requestUpdate();
    }

    // The backdrop: the page's colour and two soft glows.
    Rectangle {
        anchors.fill: parent
        color: Theme.surface
        Rectangle {
            x: -parent.width * 0.15
            y: -parent.height * 0.25
            width: parent.width * 0.6
            height: width
            radius: width / 2
            color: Theme.withAlpha(Theme.violet, 0.06)
        }
        Rectangle {
            x: parent.width * 0.65
            y: parent.height * 0.55
            width: parent.width * 0.5
            height: width
            radius: width / 2
            color: Theme.withAlpha(Theme.coral, 0.05)
        }
    }

    Flickable {
        id: scroll
        objectName: "pairing-scroll"
        x: UiServices.safeLeft + (screen.width - UiServices.safeLeft - UiServices.safeRight - screen.pageWidth) / 2
        y: UiServices.safeTop
        width: screen.pageWidth
        height: screen.height - UiServices.safeTop - UiServices.safeBottom
        contentWidth: width
        contentHeight: page.implicitHeight
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        FocusScope {
            width: scroll.width
            height: page.implicitHeight
            focus: true
            Column {
                id: page
                x: 24
                width: parent.width - 48
                topPadding: 16
                bottomPadding: 24
                spacing: 24

                // Header.
                Row {
                    objectName: "pairing-header"
                    width: parent.width
                    spacing: 16
                    BackCircleButton {
                        objectName: "pairing-back"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Column {
                        width: parent.width - 64
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        KitText {
                            objectName: "pairing-title"
                            width: parent.width
                            content: ps.session.title
                            maximumLineCount: 2
                            style: Theme.pageTitleStyle(screen.wide)
                            Accessible.role: Accessible.Heading
                        }
                        KitText {
                            objectName: "pairing-subtitle"
                            visible: !screen.wide
                            width: parent.width
                            content: screen.labels.subtitle
                            maximumLineCount: 3
                            style: Theme.mutedBodyStyle
                        }
                    }
                }

                PairingPreparingView {
                    visible: ps.session.body === PairingSessionPart.Preparing
                    width: parent.width
                    wide: screen.wide
                    label: screen.labels.preparing
                }

                PairingStatusPanel {
                    visible: ps.session.body === PairingSessionPart.Panel
                    width: parent.width
                    view: ps.session.panel
                    tv: ps.tv
                    runAction: action => ps.run(action)
                }

                Item {
                    id: wideBody
                    objectName: "pairing-waiting-wide"
                    visible: ps.session.body === PairingSessionPart.Waiting && screen.wide
                    width: parent.width
                    height: implicitHeight
                    implicitHeight: ps.help.visible ? wideHelp.implicitHeight : Math.max(leftColumn.implicitHeight, rightColumn.implicitHeight)
                    Item {
                        objectName: "pairing-main"
                        anchors.fill: parent
                        // Shown and usable as soon as the state says so; the
                        // fade only draws the change.
                        visible: !ps.help.visible || opacity > 0
                        enabled: !ps.help.visible
                        opacity: ps.help.visible ? 0 : 1
                        Behavior on opacity {
                            NumberAnimation {
                                duration: Theme.motion(200)
                            }
                        }
                        Column {
                            id: leftColumn
                            x: wideBody.LayoutMirroring.enabled ? wideBody.width - width : 0
                            width: 288
                            spacing: 16
                            PairingQrPanel {
                                url: ps.code.url
                                size: ps.qrSize(screen.wide)
                                caption: screen.labels.qrCaption
                            }
                            PairingNetworkRow {
                                visible: ps.network.shown
                                width: parent.width
                                icon: ps.network.icon
                                text: ps.network.text
                                count: ps.network.count
                                switches: ps.network.switches
                                name: ps.network.name
                                switchNetwork: () => ps.network.next()
                            }
                        }
                        Column {
                            id: rightColumn
                            objectName: "pairing-details"
                            x: wideBody.LayoutMirroring.enabled ? 0 : leftColumn.width + 32
                            width: wideBody.width - leftColumn.width - 32
                            spacing: 20
                            PairingSteps {
                                width: parent.width
                                items: ps.session.steps
                                wide: true
                            }
                            PairingAddressPanel {
                                objectName: "pairing-address-panel"
                                width: parent.width
                                addressLabel: screen.labels.addressLabel
                                codeLabel: screen.labels.codeLabel
                                address: ps.code.address
                                code: ps.code.code
                                wide: screen.wide
                                fraction: ps.code.ringFraction
                                urgent: ps.code.ringUrgent
                                clock: ps.code.ringClock
                                ringName: ps.code.ringName
                                newCodeLabel: screen.labels.newCode
                                newCode: () => ps.code.newCode()
                            }
                            PairingActivityLine {
                                visible: ps.session.hasActivity
                                width: ps.session.activityTone === LanTones.Error ? parent.width : Math.min(parent.width, implicitWidth)
                                key: ps.session.activityKey
                                tone: ps.session.activityTone
                                text: ps.session.activityText
                            }
                            Flow {
                                objectName: "pairing-actions"
                                // The page opens on its first action.
                                Nav.opens: true
                                width: parent.width
                                spacing: 12
                                SecondaryPillButton {
                                    objectName: "pairing-type-on-tv"
                                    visible: ps.session.typeOnTv
                                    label: screen.labels.typeOnTv
                                    icon: "keyboard"
                                    action: () => ps.approval.openFormChooser()
                                }
                                PairingLinkButton {
                                    objectName: "pairing-help-open"
                                    label: screen.labels.helpTitle
                                    icon: "help"
                                    activate: () => ps.help.open()
                                }
                            }
                        }
                    }
                    PairingHelpPanel {
                        id: wideHelp
                        objectName: "pairing-help-wide"
                        visible: ps.help.visible || opacity > 0
                        enabled: ps.help.visible
                        opacity: ps.help.visible ? 1 : 0
                        Behavior on opacity {
                            NumberAnimation {
                                duration: Theme.motion(200)
                            }
                        }
                        width: parent.width
                        addressLabel: screen.labels.addressLabel
                        codeLabel: screen.labels.codeLabel
                        title: screen.labels.helpTitle
                        text: screen.labels.helpText
                        typeOnTvLabel: screen.labels.typeOnTv
                        backLabel: screen.labels.backToCode
                        tips: screen.wide ? ps.help.tipsWide : ps.help.tipsNarrow
                        address: ps.code.address
                        code: ps.code.code
                        wide: screen.wide
                        typeOnTv: ps.session.typeOnTv
                        typeAction: () => ps.approval.openFormChooser()
                        backAction: () => ps.help.close()
                    }
                }
                Column {
                    objectName: "pairing-waiting-narrow"
                    visible: ps.session.body === PairingSessionPart.Waiting && !screen.wide
                    width: parent.width
                    spacing: 16
                    Item {
                        width: parent.width
                        height: narrowQr.height
                        PairingQrPanel {
                            id: narrowQr
                            anchors.horizontalCenter: parent.horizontalCenter
                            url: ps.code.url
                            size: ps.qrSize(screen.wide)
                            caption: screen.labels.qrCaption
                        }
                    }
                    PairingAddressPanel {
                        objectName: "pairing-address-panel"
                        width: parent.width
                        addressLabel: screen.labels.addressLabel
                        codeLabel: screen.labels.codeLabel
                        address: ps.code.address
                        code: ps.code.code
                        wide: screen.wide
                        fraction: ps.code.ringFraction
                        urgent: ps.code.ringUrgent
                        clock: ps.code.ringClock
                        ringName: ps.code.ringName
                        newCodeLabel: screen.labels.newCode
                        newCode: () => ps.code.newCode()
                    }
                    PairingNetworkRow {
                        visible: ps.network.shown
                        width: parent.width
                        icon: ps.network.icon
                        text: ps.network.text
                        count: ps.network.count
                        switches: ps.network.switches
                        name: ps.network.name
                        switchNetwork: () => ps.network.next()
                    }
                    PairingActivityLine {
                        visible: ps.session.hasActivity
                        width: ps.session.activityTone === LanTones.Error ? parent.width : Math.min(parent.width, implicitWidth)
                        key: ps.session.activityKey
                        tone: ps.session.activityTone
                        text: ps.session.activityText
                    }
                    PairingSteps {
                        visible: !ps.help.visible
                        width: parent.width
                        items: ps.session.steps
                    }
                    PairingHelpPanel {
                        objectName: "pairing-help"
                        visible: ps.help.visible
                        width: parent.width
                        addressLabel: screen.labels.addressLabel
                        codeLabel: screen.labels.codeLabel
                        title: screen.labels.helpTitle
                        text: screen.labels.helpText
                        typeOnTvLabel: screen.labels.typeOnTv
                        backLabel: screen.labels.backToCode
                        tips: screen.wide ? ps.help.tipsWide : ps.help.tipsNarrow
                        address: ps.code.address
                        code: ps.code.code
                        wide: screen.wide
                        typeOnTv: ps.session.typeOnTv
                        typeAction: () => ps.approval.openFormChooser()
                        backAction: () => ps.help.close()
                    }
                    Flow {
                        objectName: "pairing-actions"
                        // The page opens on its first action.
                        Nav.opens: true
                        width: parent.width
                        spacing: 12
                        SecondaryPillButton {
                            objectName: "pairing-type-on-tv"
                            visible: ps.session.typeOnTv
                            label: screen.labels.typeOnTv
                            icon: "keyboard"
                            action: () => ps.approval.openFormChooser()
                        }
                        PairingLinkButton {
                            objectName: "pairing-help-open"
                            label: screen.labels.helpTitle
                            icon: "help"
                            activate: () => ps.help.open()
                        }
                    }
                }
            }
        }
    }



    DialogFrame {
        objectName: "pairing-confirm"
        anchors.fill: parent
        shown: ps.approval.dialog !== null
        maxContentWidth: 520 - 48
        dismiss: () => {
            if (ps.approval.dialog)
                ps.approval.dialog.dismiss();
        }
        PairingRequestDialog {
            width: parent.width
            focus: true
            model: ps.approval.dialog
        }
    }

    DialogFrame {
        id: chooserFrame
        objectName: "pairing-chooser"
        anchors.fill: parent
        shown: ps.approval.chooserOpen
        maxContentWidth: 520 - 48
        dismiss: () => ps.approval.chooseForm(-1)
        PairingFormChooser {
            id: chooserBody
            width: parent.width
            focus: true
            labels: screen.labels
            sideBySide: ps.chooserSideBySide(chooserBody.width)
            choose: form => ps.approval.chooseForm(form)
        }
    }
}
