import QtQuick
import Torvel

// The update panel: a centred column drawn from its model's view (icon in a
// circle, title, message, size, release notes in a box at most 180 high,
// lines, progress, the site's QR code with its address, then the buttons in
// a wrapping row). Without a close action it is the update page's panel;
// the sheet gives one.
FocusScope {
    id: panel
    property bool closable: false
    property var dismiss: null
    readonly property UpdatePanelModel model: panelModel
    objectName: "update-panel"
    implicitWidth: 560
    implicitHeight: column.implicitHeight

    function runDismiss(action) {
        if (typeof action === "function")
            action();
    }

    UpdatePanelModel {
        id: panelModel
        texts: L10n.texts
        closable: panel.closable
        onCloseRequested: panel.runDismiss(panel.dismiss)
    }

    Column {
        id: column
        width: parent.width
        spacing: 16

        Rectangle {
            objectName: "update-panel-icon"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            radius: 36
            color: panelModel.content.error ? Theme.withAlpha(Theme.error, 0.12) : Theme.withAlpha(Theme.primary, 0.12)
            KitIcon {
                anchors.centerIn: parent
                width: 36
                height: 36
                name: panelModel.content.icon
                color: panelModel.content.error ? Theme.error : Theme.primary
            }
        }
        KitText {
            objectName: "update-panel-title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            content: panelModel.content.title
            style: Theme.sectionTitleStyle
        }
        KitText {
            objectName: "update-panel-message"
            visible: panelModel.content.message !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            content: panelModel.content.message
            style: Theme.bodyStyle
            Accessible.role: Accessible.StaticText
            Accessible.name: panelModel.content.message
            Accessible.description: panelModel.content.live ? "live" : ""
        }
        KitText {
            objectName: "update-panel-detail"
            visible: panelModel.content.detail !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            content: panelModel.content.detail
            style: Theme.captionStyle
        }
        Rectangle {
            objectName: "update-panel-notes"
            visible: panelModel.content.notes !== ""
            width: parent.width
            height: Math.min(180, notesText.implicitHeight + 24)
            radius: 12
            color: Theme.surfaceContainerLow
            Flickable {
                anchors.fill: parent
                anchors.margins: 12
                contentWidth: width
                contentHeight: notesText.implicitHeight
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                KitText {
                    id: notesText
                    width: parent.width
                    wrapMode: Text.WordWrap
                    content: panelModel.content.notes
                    style: Theme.bodyStyle
                }
            }
        }
        Repeater {
            model: panelModel.content.lines
            KitText {
                required property int index
                required property string modelData
                objectName: "update-panel-line-" + index
                width: parent ? parent.width : 0
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                content: modelData
                style: Theme.captionStyle
            }
        }
        Item {
            objectName: "update-panel-progress"
            visible: panelModel.content.busy
            width: parent.width
            height: 24
            PairingProgressBar {
                objectName: "update-panel-bar"
                visible: panelModel.content.progress >= 0
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                value: Math.max(0, panelModel.content.progress)
            }
            FirewallSpinner {
                objectName: "update-panel-spinner"
                visible: panelModel.content.progress < 0
                anchors.centerIn: parent
                width: 24
                height: 24
            }
        }
        Column {
            objectName: "update-panel-site"
            visible: panelModel.content.siteAddress !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            QrCode {
                objectName: "update-panel-qr"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 200
                height: 200
                text: panelModel.content.siteAddress
                moduleColor: Theme.onSurface
                backgroundColor: Theme.surfaceContainerLowest
                Accessible.role: Accessible.Graphic
                Accessible.name: panelModel.content.siteAddress
            }
            KitText {
                objectName: "update-panel-site-text"
                anchors.horizontalCenter: parent.horizontalCenter
                content: panelModel.content.siteAddress
                style: Theme.captionStyle
            }
        }
        Flow {
            id: actionRow
            objectName: "update-panel-actions"
            // The buttons' width in one row; the row wraps when it is wider
            // than the panel.
            readonly property real oneRowWidth: {
                let total = 0;
                let count = 0;
                for (let i = 0; i < actionRow.children.length; ++i) {
                    const child = actionRow.children[i];
                    if (child.implicitWidth > 0) {
                        total += child.implicitWidth;
                        ++count;
                    }
                }
                return total + Math.max(0, count - 1) * actionRow.spacing;
            }
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(actionRow.oneRowWidth, column.width)
            spacing: 12
            Repeater {
                model: panelModel.actions
                PillButton {
                    required property int index
                    required property updatePanelButton modelData
                    objectName: modelData.key
                    label: modelData.label
                    icon: modelData.icon
                    primary: modelData.primary
                    autofocus: modelData.autofocus
                    action: () => panelModel.activate(index)
                }
            }
        }
    }
}
