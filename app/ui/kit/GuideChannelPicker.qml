import QtQuick
import Torvel

// The guide-channel picker over the whole window (the container's host says
// which one shows): the header, the current link, the search field, the
// list label, the candidates (as tall as their rows, at most what is left of
// 86 % of the window, scrolling when longer) and the actions. At most 640
// wide. Its model decides every text, row and state; on a television the
// first suggestion takes the focus, or Cancel when there is none; elsewhere
// the search field.
Item {
    id: view
    anchors.fill: parent

    GuideChannelPickerSlot {
        id: slot
    }
    readonly property GuideChannelPickerModel model: slot.current

    DialogFrame {
        id: frame
        objectName: "epg-picker"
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
            sourceComponent: pickerBody
            onLoaded: body.item.model = view.model
        }
    }

    Component {
        id: pickerBody
        FocusScope {
            id: content
            property GuideChannelPickerModel model: null
            readonly property int body: content.model ? content.model.body : GuideChannelPickerModel.Loading
            readonly property var rows: content.model ? content.model.rows : []
            readonly property bool listReady: content.model ? content.model.listReady : false
            readonly property bool tv: content.model ? content.model.tv : false
            // 86 % of the window, less the frame's padding.
            readonly property real room: content.Window.height * 0.86 - 48
            width: parent ? parent.width : 0
            implicitHeight: content.body === GuideChannelPickerModel.Content ? column.implicitHeight : 240
            focus: true

            Column {
                id: column
                visible: content.body === GuideChannelPickerModel.Content
                width: parent.width
                spacing: 12

                KitText {
                    id: header
                    objectName: "epg-picker-title"
                    width: parent.width
                    content: content.model ? content.model.header : ""
                    style: Theme.titleLargeStyle
                    maximumLineCount: 2
                    horizontalAlignment: Text.AlignLeft
                }
                KitText {
                    id: current
                    objectName: "epg-picker-current"
                    width: parent.width
                    content: content.model ? content.model.currentLink : ""
                    style: Theme.captionStyle
                    maximumLineCount: 2
                    horizontalAlignment: Text.AlignLeft
                }
                // The search field in a filled, fully rounded box after a search icon.
                Rectangle {
                    id: searchBox
                    width: parent.width
                    height: Math.max(48, search.implicitHeight + 8)
                    radius: height / 2
                    color: Theme.surfaceContainerHigh
                    border.width: search.activeFocus ? 3 : 0
                    border.color: Theme.blue
                    KitIcon {
                        id: searchIcon
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        name: "search"
                        color: Theme.onSurfaceVariant
                    }
                    TvTextField {
                        id: search
                        objectName: "epg-picker-search"
                        anchors.left: searchIcon.right
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        leftPadding: 8
                        tv: content.tv
                        // Off a television the search takes the first focus; Down
                        // goes on to the candidates.
                        focus: !content.tv
                        placeholderText: content.model ? content.model.searchPlaceholder : ""
                        semanticLabel: content.model ? content.model.searchPlaceholder : ""
                        onEdited: text => {
                            if (content.model)
                                content.model.setQuery(text);
                        }
                    }
                }
                KitText {
                    id: label
                    objectName: "epg-picker-list-label"
                    width: parent.width
                    content: content.model ? content.model.listLabel : ""
                    style: Theme.labelBoldStyle
                    horizontalAlignment: Text.AlignLeft
                }
                FocusList {
                    id: list
                    objectName: "epg-picker-list"
                    visible: content.rows.length > 0
                    width: parent.width
                    readonly property real natural: list.padding * 2 + content.rows.length * (list.itemExtent + list.spacing)
                    readonly property real spaceLeft: content.room - header.height - current.height - searchBox.height - label.height - actions.height - 5 * column.spacing
                    height: visible ? Math.max(list.itemExtent + 2 * list.padding, Math.min(list.natural, list.spaceLeft)) : 0
                    model: content.rows
                    itemExtent: 64
                    spacing: 4
                    // Room for the focus ring and the focused row's growth.
                    padding: 10
                    focus: content.tv && content.rows.length > 0 && content.rows[0].autofocus
                    activate: index => {
                        if (content.model)
                            content.model.pick(index);
                    }
                    delegate: FocusCell {
                        id: row
                        required property guidePickerRow modelData
                        objectName: row.modelData.key
                        radius: 12
                        fill: row.modelData.selected ? Theme.withAlpha(Theme.primary, 0.12) : Theme.surfaceContainerLow
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: row.modelData.title
                        Accessible.checked: row.modelData.selected
                        Accessible.selected: row.modelData.selected
                        KitIcon {
                            id: mark
                            objectName: row.objectName + "-icon"
                            anchors.left: parent.left
                            anchors.leftMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24
                            height: 24
                            name: row.modelData.selected ? "checkCircle" : "calendar"
                            color: row.modelData.selected ? Theme.primary : Theme.onSurfaceVariant
                        }
                        Column {
                            anchors.left: mark.right
                            anchors.leftMargin: 12
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            // A guide's name, laid out by its first strong letter.
                            Text {
                                objectName: row.objectName + "-title"
                                width: parent.width
                                text: row.modelData.title
                                textFormat: Text.PlainText
                                font: Theme.titleStyle.font
                                color: Theme.titleStyle.color
                                elide: Text.ElideRight
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                horizontalAlignment: Text.AlignLeft
                            }
                            Text {
                                objectName: row.objectName + "-subtitle"
                                width: parent.width
                                // An xml id reads left to right.
                                text: "\u200e" + row.modelData.subtitle
                                textFormat: Text.PlainText
                                font: Theme.captionStyle.font
                                color: Theme.captionStyle.color
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                horizontalAlignment: Text.AlignLeft
                            }
                        }
                    }
                }
                KitText {
                    objectName: "epg-picker-nothing"
                    visible: content.listReady && content.rows.length === 0
                    width: parent.width
                    content: content.model ? content.model.nothingMatches : ""
                    style: Theme.mutedBodyStyle
                    horizontalAlignment: Text.AlignLeft
                }
                DialogActions {
                    id: actions
                    width: parent.width
                    SecondaryPillButton {
                        objectName: "epg-picker-use-auto"
                        visible: content.model ? content.model.useAutomaticShown : false
                        label: content.model ? content.model.useAutomaticLabel : ""
                        icon: "autoFix"
                        action: () => content.model.useAutomatic()
                    }
                    SecondaryPillButton {
                        objectName: "epg-picker-cancel"
                        label: content.model ? content.model.cancelLabel : ""
                        action: () => content.model.cancel()
                        focus: content.tv && content.listReady && content.rows.length === 0
                    }
                }
            }
            Item {
                visible: content.body === GuideChannelPickerModel.Loading
                width: parent.width
                height: 240
                SkeletonBox {
                    objectName: "epg-picker-loading"
                    anchors.centerIn: parent
                    width: 160
                    height: 16
                    radius: 8
                }
            }
            ErrorState {
                objectName: "epg-picker-error"
                visible: content.body === GuideChannelPickerModel.Error
                width: parent.width
                height: visible ? 240 : 0
                compact: true
                retry: () => content.model.retry()
                retryAutofocus: true
                focus: visible
            }
            EmptyState {
                objectName: "epg-picker-no-guide"
                visible: content.body === GuideChannelPickerModel.Nothing
                width: parent.width
                height: visible ? 240 : 0
                compact: true
                icon: "eventBusy"
                title: content.model ? content.model.noGuideTitle : ""
            }
        }
    }
}
