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
    readonly property var labels: ps.labels

    LanBackupScreenState {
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
                            content: ps.title
                            maximumLineCount: 2
                            style: Theme.pageTitleStyle(screen.wide)
                            Accessible.role: Accessible.Heading
                        }
                        KitText {
                            objectName: "lan-backup-subtitle"
                            visible: !screen.wide
                            width: parent.width
                            content: screen.labels.subtitle || ""
                            maximumLineCount: 3
                            style: Theme.mutedBodyStyle
                        }
                    }
                }

                SkeletonScope {
                    objectName: "lan-backup-preparing"
                    visible: ps.body === "preparing"
                    width: parent.width
                    height: 280
                    Accessible.role: Accessible.StaticText
                    Accessible.name: screen.labels.preparing || ""
                    SkeletonBox {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 280
                        height: 280
                        radius: 24
                    }
                }

                PairingStatusPanel {
                    visible: ps.body === "panel"
                    width: parent.width
                    view: ps.panel
                    tv: ps.tv
                    runAction: action => ps.run(action)
                }

                LanImportReviewPanel {
                    objectName: ps.reviewKey
                    visible: ps.body === "review"
                    width: parent.width
                    model: ps
                    labels: screen.labels
                }

                Item {
                    id: wideBody
                    objectName: "lan-backup-waiting-wide"
                    visible: ps.body === "waiting" && screen.wide
                    width: parent.width
                    height: implicitHeight
                    implicitHeight: ps.helpVisible ? wideHelp.implicitHeight : Math.max(leftColumn.implicitHeight, rightColumn.implicitHeight)
                    Item {
                        objectName: "lan-backup-main"
                        anchors.fill: parent
                        // Shown and usable as soon as the state says so; the
                        // fade only draws the change.
                        visible: !ps.helpVisible || opacity > 0
                        enabled: !ps.helpVisible
                        opacity: ps.helpVisible ? 0 : 1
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
                                url: ps.pairingUrl
                                size: ps.qrSize(screen.wide)
                                caption: screen.labels.qrCaption || ""
                            }
                            PairingNetworkRow {
                                visible: ps.hasNetwork
                                width: parent.width
                                icon: ps.networkIcon
                                text: ps.networkText
                                count: ps.networkCount
                                switches: ps.networkSwitches
                                name: ps.networkName
                                switchNetwork: () => ps.nextNetwork()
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
                                items: ps.steps
                                wide: true
                            }
                            Item {
                                width: 1
                                height: 16
                            }
                            PairingAddressPanel {
                                objectName: "lan-backup-address-panel"
                                width: parent.width
                                addressLabel: screen.labels.addressLabel || ""
                                codeLabel: screen.labels.codeLabel || ""
                                address: ps.address
                                code: ps.code
                                wide: screen.wide
                                fraction: ps.ringFraction
                                urgent: ps.ringUrgent
                                clock: ps.ringClock
                                ringName: ps.ringName
                                newCodeLabel: screen.labels.newCode || ""
                                newCode: () => ps.newCode()
                            }
                            Item {
                                visible: ps.chipText !== ""
                                width: 1
                                height: 12
                            }
                            LanBackupStatusChip {
                                visible: ps.chipText !== ""
                                width: tone === "problem" ? parent.width : Math.min(parent.width, implicitWidth)
                                tone: ps.chipTone
                                text: ps.chipText
                            }
                            Item {
                                width: 1
                                height: 16
                            }
                            PairingLinkButton {
                                objectName: "lan-backup-help-open"
                                label: screen.labels.helpTitle || ""
                                icon: "help"
                                activate: () => ps.openHelp()
                            }
                        }
                    }
                    PairingHelpPanel {
                        id: wideHelp
                        objectName: "lan-backup-help"
                        visible: ps.helpVisible || opacity > 0
                        enabled: ps.helpVisible
                        opacity: ps.helpVisible ? 1 : 0
                        Behavior on opacity {
                            NumberAnimation {
                                duration: Theme.motion(200)
                            }
                        }
                        width: parent.width
                        labels: screen.labels
                        tips: ps.helpTipsWide
                        address: ps.address
                        code: ps.code
                        wide: true
                        typeOnTv: false
                        backAction: () => ps.closeHelp()
                    }
                }
                Column {
                    objectName: "lan-backup-waiting-narrow"
                    visible: ps.body === "waiting" && !screen.wide
                    width: parent.width
                    spacing: 0
                    Item {
                        width: parent.width
                        height: narrowQr.height
                        PairingQrPanel {
                            id: narrowQr
                            anchors.horizontalCenter: parent.horizontalCenter
                            url: ps.pairingUrl
                            size: ps.qrSize(screen.wide)
                            caption: screen.labels.qrCaption || ""
                        }
                    }
                    Item {
                        width: 1
                        height: 24
                    }
                    PairingAddressPanel {
                        objectName: "lan-backup-address-panel"
                        width: parent.width
                        addressLabel: screen.labels.addressLabel || ""
                        codeLabel: screen.labels.codeLabel || ""
                        address: ps.address
                        code: ps.code
                        wide: screen.wide
                        fraction: ps.ringFraction
                        urgent: ps.ringUrgent
                        clock: ps.ringClock
                        ringName: ps.ringName
                        newCodeLabel: screen.labels.newCode || ""
                        newCode: () => ps.newCode()
                    }
                    Item {
                        visible: ps.hasNetwork
                        width: 1
                        height: 12
                    }
                    PairingNetworkRow {
                        visible: ps.hasNetwork
                        width: parent.width
                        icon: ps.networkIcon
                        text: ps.networkText
                        count: ps.networkCount
                        switches: ps.networkSwitches
                        name: ps.networkName
                        switchNetwork: () => ps.nextNetwork()
                    }
                    Item {
                        visible: ps.chipText !== ""
                        width: 1
                        height: 12
                    }
                    LanBackupStatusChip {
                        visible: ps.chipText !== ""
                        width: tone === "problem" ? parent.width : Math.min(parent.width, implicitWidth)
                        tone: ps.chipTone
                        text: ps.chipText
                    }
                    Item {
                        width: 1
                        height: 24
                    }
                    PairingSteps {
                        visible: !ps.helpVisible
                        width: parent.width
                        items: ps.steps
                    }
                    PairingHelpPanel {
                        objectName: "lan-backup-help"
                        visible: ps.helpVisible
                        width: parent.width
                        labels: screen.labels
                        tips: ps.helpTipsNarrow
                        address: ps.address
                        code: ps.code
                        wide: false
                        typeOnTv: false
                        backAction: () => ps.closeHelp()
                    }
                    Item {
                        visible: !ps.helpVisible
                        width: 1
                        height: 24
                    }
                    PairingLinkButton {
                        objectName: "lan-backup-help-open"
                        visible: !ps.helpVisible
                        label: screen.labels.helpTitle || ""
                        icon: "help"
                        activate: () => ps.openHelp()
                    }
                }
            }
        }
    }

    LanExportCheckView {
        anchors.fill: parent
        dialog: ps.checkDialog
    }
}
