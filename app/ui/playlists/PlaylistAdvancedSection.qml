import QtQuick
import Torvel

// The advanced section: its toggle, then the live format, the certificate
// switch, the refresh, the catch-up style and its correction.
FormSection {
    id: advanced
    required property PlaylistOptionsPart options
    required property playlistFormLabels labels
    required property playlistFormChoices choices

    objectName: "playlists-advanced"
    FocusSurface {
        id: advancedHeader
        objectName: "playlists-advanced-toggle"
        width: parent.width
        height: 52
        radius: 14
        fill: "transparent"
        activate: () => advanced.options.flipAdvanced()
        Accessible.role: Accessible.Button
        Accessible.name: advanced.labels.advanced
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
                content: advanced.labels.advanced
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
            rotation: advanced.options.advancedOpen ? -90 : 90
            color: Theme.onSurfaceVariant
        }
    }
    FormChoiceGroup {
        visible: advanced.options.loginOptionsShown
        width: parent.width
        caption: advanced.labels.liveFormat
        options: advanced.choices.liveFormats
        selected: advanced.options.liveFormatName
        choose: value => advanced.options.chooseLiveFormat(value)
    }
    FormSwitchRow {
        objectName: "playlists-bad-cert"
        visible: advanced.options.advancedOpen
        width: parent.width
        title: advanced.labels.badCert
        subtitle: advanced.labels.badCertSub
        value: advanced.options.allowBadCert
        change: allow => advanced.options.allowBadCert = allow
    }
    FormChoiceGroup {
        visible: advanced.options.advancedOpen
        width: parent.width
        caption: advanced.labels.refresh
        options: advanced.choices.refreshes
        selected: advanced.options.refreshHours
        choose: value => advanced.options.chooseRefreshHours(value)
    }
    FormChoiceGroup {
        visible: advanced.options.loginOptionsShown
        width: parent.width
        caption: advanced.labels.catchupStyle
        options: advanced.choices.catchupStyles
        selected: advanced.options.catchupStyleName
        choose: value => advanced.options.chooseCatchupStyle(value)
    }
    FormStepper {
        visible: advanced.options.advancedOpen
        width: parent.width
        caption: advanced.labels.correction
        valueText: advanced.options.correction.text
        canDown: advanced.options.correction.canStepDown
        canUp: advanced.options.correction.canStepUp
        step: direction => advanced.options.stepCorrectionBy(direction)
        minusKey: "playlists-correction-minus"
        plusKey: "playlists-correction-plus"
    }
}
