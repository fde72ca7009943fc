import QtQuick
import Torvel

// "/backup/lan": a phone on the same network saves a backup of this TV or
// sends one to restore. The state decides everything: which body shows,
// the texts, the status chip, the export check dialog, the import review
// and where the focus goes after a frame; this file lays it out. Wide from
// 720: the QR card and the network on one side, steps, address, status and
// the help button on the other; narrow: one column.
FocusScope {
    id: screen
    objectName: "lan-backup-screen"
    property string screenName
    property string pageLocation
    property var pageId
    readonly property real pageWidth: Math.min(screen.width - UiServices.safeLeft - UiServices.safeRight, 960)
    readonly property bool wide: ps.isWide(screen.width - UiServices.safeLeft - UiServices.safeRight)
    readonly property lanBackupTexts labels: ps.labels

    LanBackupPage {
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
        objectName: "lan-backup-scroll"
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
                x: screen.wide ? 32 : 16
                width: parent.width - 2 * x
                topPadding: 16
                bottomPadding: 16
                spacing: 16

                // Header.
                Row {
                    objectName: "lan-backup-header"
                    width: parent.width
                    spacing: 16
                    BackCircleButton {
                        objectName: "lan-backup-back"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Column {
                        width: parent.width - 64
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        KitText {
                            objectName: "lan-backup-title"
                            width: parent.width
                            content: ps.session.title
                            maximumLineCount: 2
                            style: Theme.pageTitleStyle(screen.wide)
                            Accessible.role: Accessible.Heading
                        }
                        KitText {
                            objectName: "lan-backup-subtitle"
                            visible: !screen.wide
                            width: parent.width
                            content: screen.labels.subtitle
                            maximumLineCount: 3
                            style: Theme.mutedBodyStyle
                        }
                    }
                }

                SkeletonScope {
                    objectName: "lan-backup-preparing"
                    visible: ps.session.body === LanBackupSessionPart.Preparing
                    width: parent.width
                    height: 280
                    Accessible.role: Accessible.StaticText
                    Accessible.name: screen.labels.preparing
                    SkeletonBox {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 280
                        height: 280
                        radius: 24
                    }
                }

                PairingStatusPanel {
                    visible: ps.session.body === LanBackupSessionPart.Panel
                    width: parent.width
                    view: ps.session.panel
                    tv: ps.tv
                    runAction: action => ps.run(action)
                }

                LanImportReviewPanel {
                    objectName: ps.review.key
                    visible: ps.session.body === LanBackupSessionPart.Review
                    width: parent.width
                    model: ps.review
                    labels: screen.labels
                }

                Item {
                    id: wideBody
                    objectName: "lan-backup-waiting-wide"
                    visible: ps.session.body === LanBackupSessionPart.Waiting && screen.wide
                    width: parent.width
                    height: implicitHeight
                    implicitHeight: ps.help.visible ? wideHelp.implicitHeight : Math.max(leftColumn.implicitHeight, rightColumn.implicitHeight)
                    Item {
                        objectName: "lan-backup-main"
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
                            spacing: 12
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
                            objectName: "lan-backup-details"
                            x: wideBody.LayoutMirroring.enabled ? 0 : leftColumn.width + 32
                            width: wideBody.width - leftColumn.width - 32
                            spacing: 0
                            PairingSteps {
                                width: parent.width
                                items: ps.session.steps
                                wide: true
                            }
                            Item {
                                width: 1
                                height: 16
                            }
                            PairingAddressPanel {
                                objectName: "lan-backup-address-panel"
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
                            Item {
                                visible: ps.session.chipText !== ""
                                width: 1
                                height: 12
                            }
                            LanBackupStatusChip {
                                visible: ps.session.chipText !== ""
                                width: tone === LanTones.Error ? parent.width : Math.min(parent.width, implicitWidth)
                                key: ps.session.chipKey
                        tone: ps.session.chipTone
                                text: ps.session.chipText
                            }
                            Item {
                                width: 1
                                height: 16
                            }
                            PairingLinkButton {
                                objectName: "lan-backup-help-open"
                                label: screen.labels.helpTitle
                                icon: "help"
                                activate: () => ps.help.open()
                            }
                        }
                    }
                    PairingHelpPanel {
                        id: wideHelp
                        objectName: "lan-backup-help"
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
                        backLabel: screen.labels.backToCode
                        tips: ps.help.tipsWide
                        address: ps.code.address
                        code: ps.code.code
                        wide: true
                        typeOnTv: false
                        backAction: () => ps.help.close()
                    }
                }
                Column {
                    objectName: "lan-backup-waiting-narrow"
                    visible: ps.session.body === LanBackupSessionPart.Waiting && !screen.wide
                    width: parent.width
                    spacing: 0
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
                    Item {
                        width: 1
                        height: 24
                    }
                    PairingAddressPanel {
                        objectName: "lan-backup-address-panel"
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
                    Item {
                        visible: ps.network.shown
                        width: 1
                        height: 12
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
                    Item {
                        visible: ps.session.chipText !== ""
                        width: 1
                        height: 12
                    }
                    LanBackupStatusChip {
                        visible: ps.session.chipText !== ""
                        width: tone === LanTones.Error ? parent.width : Math.min(parent.width, implicitWidth)
                        key: ps.session.chipKey
                        tone: ps.session.chipTone
                        text: ps.session.chipText
                    }
                    Item {
                        width: 1
                        height: 24
                    }
                    PairingSteps {
                        visible: !ps.help.visible
                        width: parent.width
                        items: ps.session.steps
                    }
                    PairingHelpPanel {
                        objectName: "lan-backup-help"
                        visible: ps.help.visible
                        width: parent.width
                        addressLabel: screen.labels.addressLabel
                        codeLabel: screen.labels.codeLabel
                        title: screen.labels.helpTitle
                        text: screen.labels.helpText
                        backLabel: screen.labels.backToCode
                        tips: ps.help.tipsNarrow
                        address: ps.code.address
                        code: ps.code.code
                        wide: false
                        typeOnTv: false
                        backAction: () => ps.help.close()
                    }
                    Item {
                        visible: !ps.help.visible
                        width: 1
                        height: 24
                    }
                    PairingLinkButton {
                        objectName: "lan-backup-help-open"
                        visible: !ps.help.visible
                        label: screen.labels.helpTitle
                        icon: "help"
                        activate: () => ps.help.open()
                    }
                }
            }
        }
    }

    LanExportCheckView {
        anchors.fill: parent
        dialog: ps.exportCheck.checkDialog
    }
}
