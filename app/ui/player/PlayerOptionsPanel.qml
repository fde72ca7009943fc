import QtQuick
import Torvel

// The options side panel: the main page (one row per setting with its
// value), a page of choices per setting, and the stream information. The
// rules are PlayerOptionsModel's: this file lays out, focuses the row the
// model names once a page is built, and replays the keys it queued.
FocusScope {
    id: sheet
    required property PlayerPage screen
    property bool narrow: false
    readonly property alias model: options

    PlayerOptionsModel {
        id: options
        screen: sheet.screen
        texts: L10n.texts
        onPageBuilt: row => sheet.focusRow(row)
        onReplayMove: direction => sheet.move(direction)
        onReplayActivate: sheet.activateFocused()
    }

    // The page's key filter during a page change (the player page calls it first).
    function filterKey(key, repeat) {
        return options.filterKey(key, true, repeat)
    }
    // The row that takes the focus when the panel opens.
    function initialTarget() {
        const nav = UiServices.keys ? UiServices.keys.navigator : null
        return nav ? nav.findByLabel(options.initialRow, sheet) : null
    }
    // After a page's first frame: the row the model names, else the page's initial row.
    function focusRow(label) {
        const nav = UiServices.keys ? UiServices.keys.navigator : null
        if (!nav)
            return
        const target = nav.findByLabel(label !== "" ? label : options.initialRow, sheet)
        if (target)
            target.forceActiveFocus()
    }
    // A queued arrow moves the focus as the key layer would.
    function move(direction) {
        const nav = UiServices.keys ? UiServices.keys.navigator : null
        if (!nav)
            return
        if (direction === PlayerOptionsModel.Up)
            nav.moveUp()
        else if (direction === PlayerOptionsModel.Down)
            nav.moveDown()
        else if (direction === PlayerOptionsModel.Left)
            nav.moveLeft()
        else
            nav.moveRight()
    }
    // A queued activation runs the focused row (the nearest activator around the focus).
    function activateFocused() {
        for (let item = Window.activeFocusItem; item && item !== sheet; item = item.parent) {
            if (typeof item.tap === "function") { // qmllint disable
                item.tap() // qmllint disable
                return
            }
        }
    }

    Loader {
        id: pages
        anchors.fill: parent
        focus: true
        sourceComponent: options.pageForm === PlayerOptionsModel.Main ? mainPage
                         : options.pageForm === PlayerOptionsModel.Info ? infoPage : choicePage
    }

    // qmllint disable unqualified
    Component {
        id: mainPage
        Flickable {
            objectName: "player-options-main"
            contentHeight: mainColumn.implicitHeight + 48
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: mainColumn
                x: 24
                y: 24
                width: parent.width - 48
                spacing: 8
                Nav.group: true
                Item {
                    width: parent.width
                    height: header.implicitHeight + 16
                    Row {
                        id: header
                        width: parent.width
                        spacing: 12
                        Rectangle {
                            width: 40
                            height: 40
                            radius: 20
                            color: Theme.overlayAccentTint
                            anchors.verticalCenter: parent.verticalCenter
                            KitIcon {
                                anchors.centerIn: parent
                                width: 24
                                height: 24
                                name: "tune"
                                color: Theme.accent
                            }
                        }
                        Column {
                            width: header.width - 40 - 56 - 24
                            anchors.verticalCenter: parent.verticalCenter
                            KitText {
                                objectName: "player-options-title"
                                width: parent.width
                                content: options.pageTitle
                                style: Theme.titleLargeStyle
                                color: Theme.playerOnOverlay
                                elide: Text.ElideRight
                            }
                            KitText {
                                objectName: "player-options-media"
                                width: parent.width
                                visible: content !== ""
                                content: options.mediaTitle
                                style: Theme.bodyStyle
                                color: Theme.overlayTextMuted
                                elide: Text.ElideRight
                            }
                        }
                        PlayerPillButton {
                            objectName: "player-options-close"
                            label: sheet.screen.label(L10n.texts, PlayerTexts.CloseOptions)
                            icon: "close"
                            activate: () => options.close()
                        }
                    }
                }
                Repeater {
                    id: rowRepeater
                    model: options.rowPages
                    delegate: PlayerOptionRow {
                        required property string modelData
                        required property int index
                        // Its values; an empty row while the list is shorter.
                        readonly property playerOptionRow optionRow: index < options.rows.length ? options.rows[index]
                                                                                            : options.rowAt(index)
                        objectName: "player-option-" + modelData
                        Nav.label: objectName
                        width: mainColumn.width
                        focus: index === 0
                        narrow: sheet.narrow
                        label: optionRow.label
                        value: optionRow.value
                        icon: optionRow.icon
                        opensPage: true
                        valueRightToLeft: optionRow.rightToLeft
                        activate: () => options.openPage(modelData)
                        onActiveFocusChanged: {
                            if (activeFocus)
                                options.noteFocusedRow(modelData)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: choicePage
        Flickable {
            objectName: "player-options-" + options.page
            contentHeight: choiceColumn.implicitHeight + 48
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: choiceColumn
                x: 24
                y: 24
                width: parent.width - 48
                spacing: 8
                Nav.group: true
                SubPageHeader {
                    width: parent.width
                }
                Repeater {
                    id: choiceRepeater
                    model: options.choiceCount
                    delegate: PlayerOptionRow {
                        required property int index
                        readonly property playerOptionChoice choice: index < options.choices.length
                                                                     ? options.choices[index] : options.choiceAt(index)
                        objectName: "player-choice-" + options.page + "-" + index
                        Nav.label: objectName
                        width: choiceColumn.width
                        focus: index === options.initialChoice
                        narrow: sheet.narrow
                        label: choice.label
                        value: choice.detail
                        selected: choice.selected
                        activate: () => options.choose(index)
                    }
                }
            }
        }
    }

    Component {
        id: infoPage
        Flickable {
            objectName: "player-options-info"
            contentHeight: infoColumn.implicitHeight + 48
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: infoColumn
                x: 24
                y: 24
                width: parent.width - 48
                spacing: 8
                SubPageHeader {
                    width: parent.width
                    focus: true
                }
                Repeater {
                    model: options.streamInfo
                    delegate: Rectangle {
                        required property playerStreamInfo modelData
                        required property int index
                        objectName: "player-stream-info-" + index
                        width: infoColumn.width
                        height: Math.max(64, infoTexts.implicitHeight + 24)
                        radius: 16
                        color: Theme.playerInfoRowFill
                        Rectangle {
                            id: infoIcon
                            width: 40
                            height: 40
                            radius: 20
                            anchors.left: parent.left
                            anchors.leftMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            color: Theme.overlayAccentTint
                            KitIcon {
                                anchors.centerIn: parent
                                width: 20
                                height: 20
                                name: modelData.icon
                                color: Theme.accent
                            }
                        }
                        Column {
                            id: infoTexts
                            anchors.left: infoIcon.right
                            anchors.leftMargin: 12
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            KitText {
                                width: parent.width
                                content: modelData.label
                                style: Theme.bodyStyle
                                color: Theme.overlayTextMuted
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                            KitText {
                                objectName: "player-stream-info-" + index + "-value"
                                width: parent.width
                                content: modelData.value
                                style: Theme.labelStyle
                                color: Theme.playerOnOverlay
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
        }
    }

    component SubPageHeader: FocusScope {
        implicitHeight: subRow.implicitHeight + 16
        Row {
            id: subRow
            width: parent.width
            spacing: 12
            PlayerPillButton {
                objectName: "player-options-back"
                Nav.label: objectName
                focus: true
                label: sheet.screen.label(L10n.texts, PlayerTexts.BackToOptions)
                icon: "back"
                activate: () => options.closePage()
            }
            KitText {
                objectName: "player-options-page-title"
                width: subRow.width - 56 - 12
                anchors.verticalCenter: parent.verticalCenter
                content: options.pageTitle
                style: Theme.titleLargeStyle
                color: Theme.playerOnOverlay
                elide: Text.ElideRight
            }
        }
    }
    // qmllint enable unqualified
}
