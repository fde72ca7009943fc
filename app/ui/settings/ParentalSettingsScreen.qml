import QtQuick
import Torvel

// "/settings/parental": the header, then by the parental service's state
// the load error, the skeleton, the offer to set up a PIN, or the "on" body
// (the status card, the three option cards and a running lockout's
// countdown), in a column at most 720 wide. ParentalSettingsPage decides
// the body, the texts and every action.
FocusScope {
    id: screen
    objectName: "parental-settings"
    property string screenName
    property string pageLocation
    property var pageId
    readonly property parentalSettingsLabels labels: parental.labels

    ParentalSettingsPage {
        id: parental
        pageId: screen.pageId
        texts: L10n.texts
    }

    Flickable {
        id: flick
        objectName: "parental-settings-scroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 16 + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            objectName: "parental-settings-column"
            width: Math.min(720, flick.width - 32)
            x: (flick.width - width) / 2
            y: 16
            spacing: 24

            ParentalPageHeader {
                objectName: "parental-header"
                width: parent.width
                title: screen.labels.title
            }
            FocusScope {
                id: body
                objectName: "parental-body-" + parental.bodyName
                width: parent.width
                height: parental.body === ParentalSettingsPage.Error ? errorScope.height : parental.body === ParentalSettingsPage.Loading ? skeletonScope.height : parental.body === ParentalSettingsPage.Setup ? setupScope.height : onScope.height
                focus: true
                FocusScope {
                    id: errorScope
                    width: parent.width
                    height: errorState.height
                    visible: parental.body === ParentalSettingsPage.Error
                    focus: parental.body === ParentalSettingsPage.Error
                    ErrorState {
                        id: errorState
                        objectName: "parental-error"
                        width: body.width
                        retry: () => parental.retry()
                        retryAutofocus: true
                    }
                }
                FocusScope {
                    id: skeletonScope
                    width: parent.width
                    height: skeletonColumn.height
                    visible: parental.body === ParentalSettingsPage.Loading
                    focus: parental.body === ParentalSettingsPage.Loading
                    Column {
                        id: skeletonColumn
                        objectName: "parental-skeleton"
                        width: body.width
                        SkeletonBox {
                            width: parent.width
                            height: 96
                            radius: 24
                        }
                        Item {
                            width: 1
                            height: 24
                        }
                        Column {
                            width: parent.width
                            spacing: 12
                            Repeater {
                                model: 3
                                SkeletonBox {
                                    required property int index
                                    objectName: "parental-skeleton-row-" + index
                                    width: parent.width
                                    height: 72
                                    radius: 16
                                }
                            }
                        }
                    }
                }
                FocusScope {
                    id: setupScope
                    width: parent.width
                    height: setupCard.height
                    visible: parental.body === ParentalSettingsPage.Setup
                    focus: parental.body === ParentalSettingsPage.Setup
                    SettingsCard {
                        id: setupCard
                        objectName: "parental-setup-card"
                        width: body.width
                        gradient: Theme.brandTintGradient
                        padding: 24
                        Column {
                            width: parent.width
                            spacing: 16
                            Item {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 96
                                height: 96
                                GradientFill {
                                    anchors.fill: parent
                                    radius: 48
                                    gradient: Theme.brandGradient
                                    mirrored: setupCard.LayoutMirroring.enabled
                                }
                                KitIcon {
                                    anchors.centerIn: parent
                                    width: 48
                                    height: 48
                                    name: "lock"
                                    color: Theme.surfaceContainerLowest
                                }
                            }
                            KitText {
                                objectName: "parental-setup-title"
                                width: parent.width
                                content: screen.labels.introTitle
                                style: Theme.headlineStyle
                                horizontalAlignment: Text.AlignHCenter
                                maximumLineCount: 3
                            }
                            KitText {
                                objectName: "parental-setup-text"
                                width: parent.width
                                content: screen.labels.introText
                                style: Theme.mutedBodyStyle
                                horizontalAlignment: Text.AlignHCenter
                                maximumLineCount: 12
                            }
                            PrimaryPillButton {
                                objectName: "parental-setup-pin"
                                anchors.horizontalCenter: parent.horizontalCenter
                                label: screen.labels.setUp
                                icon: "lock"
                                autofocus: true
                                action: () => parental.setUp()
                            }
                        }
                    }
                }
                FocusScope {
                    id: onScope
                    width: parent.width
                    height: onColumn.height
                    visible: parental.body === ParentalSettingsPage.On
                    focus: parental.body === ParentalSettingsPage.On
                    Column {
                        id: onColumn
                        objectName: "parental-on"
                        width: body.width
                        spacing: 12
                        SettingsCard {
                            objectName: "parental-status"
                            width: parent.width
                            shadowToken: ""
                            padding: 20
                            Row {
                                width: parent.width
                                spacing: 16
                                IconTile {
                                    id: statusBadge
                                    icon: "verified"
                                    color: Theme.green
                                    diameter: 56
                                }
                                Column {
                                    width: parent.width - statusBadge.width - 16
                                    spacing: 4
                                    KitText {
                                        objectName: "parental-status-title"
                                        width: parent.width
                                        content: screen.labels.onTitle
                                        style: Theme.titleStyle
                                        maximumLineCount: 2
                                        horizontalAlignment: Text.AlignLeft
                                    }
                                    KitText {
                                        objectName: "parental-status-text"
                                        width: parent.width
                                        content: screen.labels.onText
                                        style: Theme.mutedBodyStyle
                                        maximumLineCount: 8
                                        horizontalAlignment: Text.AlignLeft
                                    }
                                }
                            }
                        }
                        OptionCard {
                            objectName: "parental-adult-lock"
                            width: parent.width
                            icon: "eyeOff"
                            title: screen.labels.adultLockTitle
                            text: screen.labels.adultLockText
                            autofocus: true
                            action: () => parental.toggleAutoLockAdult()
                            hasSwitch: true
                            switchOn: parental.autoLockAdult
                        }
                        OptionCard {
                            objectName: "parental-change-pin"
                            width: parent.width
                            icon: "key"
                            title: screen.labels.changePinTitle
                            text: screen.labels.changePinText
                            action: () => parental.changePin()
                        }
                        OptionCard {
                            objectName: "parental-turn-off"
                            width: parent.width
                            icon: "lockOpen"
                            title: screen.labels.turnOffTitle
                            text: screen.labels.turnOffText
                            danger: true
                            action: () => parental.turnOff()
                        }
                        Item {
                            width: parent.width
                            height: lockout.visible ? lockout.implicitHeight : 0
                            NoticeLine {
                                id: lockout
                                objectName: "parental-lockout"
                                anchors.left: parent.left
                                width: Math.min(implicitWidth, parent.width)
                                text: parental.lockoutText
                                icon: "timer"
                            }
                        }
                    }
                }
            }
        }
    }
}
