import QtQuick
import Torvel

// The firewall dialog of the LAN pairing start, over the whole window. The
// container's host says which dialog shows; its model decides every text,
// card and state and whether the dialog may close; this file lays it out.
// At most 640 wide; Escape and Back go to the model, which refuses them
// while a repair runs. After a repair the Continue button takes the focus
// once the next frame is drawn.
Item {
    id: view
    anchors.fill: parent

    FirewallDialogSlot {
        id: slot
    }
    readonly property FirewallDialogModel model: slot.current

    DialogFrame {
        id: frame
        objectName: "firewall-dialog"
        anchors.fill: parent
        shown: view.model !== null
        maxContentWidth: 640 - 48
        dismiss: () => {
            if (view.model)
                view.model.dismiss();
        }
        Loader {
            id: body
            width: parent.width
            active: view.model !== null
            focus: true
            sourceComponent: dialogBody
            onLoaded: body.item.model = view.model
        }
    }

    Component {
        id: dialogBody
        FocusScope {
            id: content
            property FirewallDialogModel model: null
            // Empty texts for the moment before the model is given.
            property firewallDialogLabels noLabels
            readonly property firewallDialogLabels labels: content.model ? content.model.labels : content.noLabels
            readonly property bool busy: content.model ? content.model.busy : false
            // A finished repair asks for the focus on Continue, given once
            // the next frame is drawn.
            readonly property int focusRequests: content.model ? content.model.continueFocusRequests : 0
            onFocusRequestsChanged: {
                const window = content.Window.window;
                if (!window || content.focusRequests === 0)
                    return;
                const give = () => {
                    window.frameSwapped.disconnect(give);
                    if (!continueButton.activeFocus)
                        continueButton.forceActiveFocus();
                };
                window.frameSwapped.connect(give);
            }
            width: parent ? parent.width : 0
            implicitHeight: column.implicitHeight
            focus: true

            Column {
                id: column
                width: parent.width
                spacing: 16

                Row {
                    width: parent.width
                    spacing: 16
                    IconBadge {
                        id: headerIcon
                        objectName: "firewall-icon"
                        anchors.verticalCenter: parent.verticalCenter
                        size: 48
                        icon: "wifiTethering"
                        tone: Theme.Brand
                    }
                    KitText {
                        objectName: "firewall-title"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - headerIcon.width - 16
                        content: content.model ? content.model.title : ""
                        style: Theme.titleLargeStyle
                        maximumLineCount: 3
                        horizontalAlignment: Text.AlignLeft
                    }
                }

                KitText {
                    objectName: "firewall-explainer"
                    visible: content.model !== null && content.model.firstTime
                    width: parent.width
                    content: content.model ? content.model.explainer : ""
                    style: Theme.mutedBodyStyle
                    maximumLineCount: 8
                    horizontalAlignment: Text.AlignLeft
                }

                Row {
                    objectName: "firewall-checking"
                    visible: content.model !== null && content.model.checking
                    width: parent.width
                    spacing: 12
                    FirewallSpinner {
                        id: checkingSpinner
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    KitText {
                        objectName: "firewall-checking-text"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - checkingSpinner.width - 12
                        content: content.labels.checking
                        style: Theme.bodyStyle
                        maximumLineCount: 2
                        horizontalAlignment: Text.AlignLeft
                    }
                }

                FirewallCard {
                    objectName: "firewall-public"
                    width: parent.width
                    visible: content.model !== null && content.model.showsPublicCard
                    icon: "publicNetwork"
                    title: content.labels.publicTitle
                    message: content.labels.publicText
                    SecondaryPillButton {
                        objectName: "firewall-open-settings"
                        icon: "settings"
                        label: content.labels.openSettings
                        action: content.busy ? null : () => content.model.openNetworkSettings()
                    }
                }

                FirewallCard {
                    objectName: "firewall-blocked"
                    width: parent.width
                    visible: content.model !== null && content.model.showsBlockedCard
                    icon: "shield"
                    title: content.labels.blockedTitle
                    message: content.labels.blockedText
                    SecondaryPillButton {
                        objectName: "firewall-fix"
                        visible: !content.busy
                        icon: "build"
                        label: content.labels.fix
                        action: content.busy ? null : () => content.model.fix()
                    }
                }

                Row {
                    objectName: "firewall-fixing"
                    visible: content.busy
                    width: parent.width
                    spacing: 12
                    FirewallSpinner {
                        id: fixingSpinner
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    KitText {
                        objectName: "firewall-fixing-text"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - fixingSpinner.width - 12
                        content: content.labels.fixing
                        style: Theme.bodyStyle
                        maximumLineCount: 2
                        horizontalAlignment: Text.AlignLeft
                    }
                }

                Row {
                    readonly property string key: content.model ? content.model.outcomeKey : ""
                    readonly property int tone: content.model ? content.model.outcomeTone : Theme.Neutral
                    objectName: key !== "" ? key : "firewall-outcome"
                    visible: key !== ""
                    width: parent.width
                    spacing: 12
                    KitIcon {
                        id: outcomeIcon
                        objectName: parent.objectName + "-icon"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24
                        height: 24
                        name: content.model && content.model.outcomeIcon !== "" ? content.model.outcomeIcon : "info"
                        color: Theme.toneColor(parent.tone)
                    }
                    KitText {
                        objectName: parent.objectName + "-text"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - outcomeIcon.width - 12
                        content: content.model ? content.model.outcomeText : ""
                        style: Theme.bodyStyle
                        color: Theme.toneInk(parent.tone)
                        maximumLineCount: 6
                        horizontalAlignment: Text.AlignLeft
                    }
                }

                // Room around the buttons for the focus ring.
                Item {
                    width: parent.width
                    height: actions.implicitHeight + 8
                    DialogActions {
                        id: actions
                        x: 6
                        y: 4
                        width: parent.width - 12
                        SecondaryPillButton {
                            objectName: "firewall-not-now"
                            visible: content.model !== null && content.model.firstTime
                            label: content.labels.notNow
                            action: content.busy ? null : () => content.model.chooseNotNow()
                        }
                        PrimaryPillButton {
                            id: continueButton
                            objectName: "firewall-continue"
                            autofocus: true
                            icon: "forward"
                            label: content.labels.continueLabel
                            action: content.busy ? null : () => content.model.chooseContinue()
                        }
                    }
                }
            }
        }
    }
}
