import QtQuick
import Torvel

// Every settings control in one page: a section of a choice tile, a switch
// row and a chip group, a one-row section with a stepper, and a section of
// link rows (one disabled, one with a status pill and a name typed right to
// left) and a value row. The texts and options come from the test; what the
// controls hand over is kept in `calls`, and the values follow as a screen
// would once its setting's watch delivered.
Item {
    id: sample
    objectName: "settings-sample"
    // The width of the first column's sections.
    property real sectionWidth: 480
    property bool autofocusTile: false
    property bool autofocusChips: false
    property bool autofocusStepper: false
    property bool canDecrement: true
    property bool canIncrement: true
    property var languageOptions: []
    property var sizeOptions: []
    property var language: ""
    property var size: "medium"
    property bool subsOn: false
    property int step: 10
    property var calls: []
    property var texts: ({})

    function t(name: string): string {
        return sample.texts[name] ?? "";
    }

    Row {
        x: 24
        y: 24
        spacing: 24
        Column {
            width: sample.sectionWidth
            spacing: 24
            SettingsSection {
                objectName: "sample-subtitles"
                width: parent.width
                title: sample.t("section")
                icon: "subtitles"
                accent: Theme.coral
                ChoiceSettingTile {
                    objectName: "sample-language"
                    title: sample.t("language")
                    subtitle: sample.t("languageSubtitle")
                    options: sample.languageOptions
                    value: sample.language
                    autofocus: sample.autofocusTile
                    changed: value => sample.calls = sample.calls.concat(["language:" + value])
                }
                ActionRow {
                    objectName: "sample-subs"
                    title: sample.t("subs")
                    subtitle: sample.t("subsSubtitle")
                    value: sample.subsOn
                    changed: value => {
                        sample.calls = sample.calls.concat(["subs:" + value]);
                        sample.subsOn = value;
                    }
                }
                ChoiceGroup {
                    objectName: "sample-size"
                    title: sample.t("size")
                    options: sample.sizeOptions
                    value: sample.size
                    autofocus: sample.autofocusChips
                    changed: value => sample.calls = sample.calls.concat(["size:" + value])
                }
            }
            SettingsSection {
                objectName: "sample-single"
                width: parent.width
                title: sample.t("playback")
                icon: "speed"
                accent: Theme.blue
                StepperRow {
                    objectName: "sample-step"
                    title: sample.t("step")
                    subtitle: sample.t("stepSubtitle")
                    valueText: sample.t("stepValue")
                    autofocus: sample.autofocusStepper
                    canDecrement: sample.canDecrement
                    canIncrement: sample.canIncrement
                    decrement: () => sample.calls = sample.calls.concat(["step:-"])
                    increment: () => sample.calls = sample.calls.concat(["step:+"])
                }
            }
        }
        SettingsSection {
            objectName: "sample-links"
            width: 380
            title: sample.t("links")
            icon: "supportAgent"
            accent: Theme.violet
            IconLinkRow {
                objectName: "sample-link-help"
                icon: "help"
                accent: Theme.green
                title: sample.t("help")
                subtitle: sample.t("helpSubtitle")
                action: () => sample.calls = sample.calls.concat(["help"])
            }
            IconLinkRow {
                objectName: "sample-link-playlist"
                icon: "playlistPlay"
                accent: Theme.coral
                title: "قائمتي"
                titleDirection: Qt.RightToLeft
                subtitle: sample.t("playlistSubtitle")
                action: () => sample.calls = sample.calls.concat(["playlist"])
                statusPill: Component {
                    StatusPill {
                        objectName: "sample-link-playlist-pill"
                        label: sample.t("active")
                        icon: "check"
                        color: Theme.green
                    }
                }
            }
            IconLinkRow {
                objectName: "sample-link-disabled"
                icon: "lock"
                accent: Theme.blue
                title: sample.t("disabled")
            }
            ValueRow {
                objectName: "sample-value"
                icon: "storage"
                accent: Theme.green
                title: sample.t("storage")
                subtitle: sample.t("storageSubtitle")
                value: "\u2066128 MB\u2069"
            }
        }
    }
}
