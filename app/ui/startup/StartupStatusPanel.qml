import QtQuick
import Torvel

// The panel of the start-up screen's offline and error states: the icon in
// a tinted circle, the title, the message and the two actions at full width,
// the first one focused.
FocusScope {
    id: panel
    property StartupPage controller
    readonly property real padding: 24
    readonly property color toneColor: Theme.toneColor(panel.controller ? panel.controller.tone : Theme.Danger)
    objectName: "startup-panel-" + (panel.controller ? panel.controller.panelKey : "")
    implicitHeight: body.implicitHeight

    Column {
    id: body
    width: panel.width
    spacing: 0
    padding: panel.padding

    Rectangle {
        objectName: "startup-panel-icon"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 64
        height: 64
        radius: 32
        color: Theme.withAlpha(panel.toneColor, 0.14)
        KitIcon {
            anchors.centerIn: parent
            width: 32
            height: 32
            name: panel.controller ? panel.controller.icon : ""
            color: panel.toneColor
        }
    }
    Item { width: 1; height: 16 }
    KitText {
        objectName: "startup-panel-title"
        width: panel.width - 2 * panel.padding
        horizontalAlignment: Text.AlignHCenter
        content: panel.controller ? panel.controller.title(L10n.texts) : ""
        style: Theme.titleLargeStyle
        maximumLineCount: 3
    }
    Item { width: 1; height: 8 }
    KitText {
        objectName: "startup-panel-message"
        width: panel.width - 2 * panel.padding
        horizontalAlignment: Text.AlignHCenter
        content: panel.controller ? panel.controller.message(L10n.texts) : ""
        style: Theme.mutedBodyStyle
        maximumLineCount: 6
    }
    Item { width: 1; height: 24 }
    PrimaryPillButton {
        readonly property string name: panel.controller ? panel.controller.primaryAction : ""
        objectName: "startup-action-" + name
        width: panel.width - 2 * panel.padding
        label: panel.controller ? panel.controller.actionLabel(name, L10n.texts) : ""
        icon: panel.controller ? panel.controller.actionIcon(name) : ""
        action: () => panel.controller.activate(name)
        autofocus: true
    }
    Item { width: 1; height: 12 }
    SecondaryPillButton {
        readonly property string name: panel.controller ? panel.controller.secondaryAction : ""
        objectName: "startup-action-" + name
        width: panel.width - 2 * panel.padding
        label: panel.controller ? panel.controller.actionLabel(name, L10n.texts) : ""
        icon: panel.controller ? panel.controller.actionIcon(name) : ""
        action: () => panel.controller.activate(name)
    }
}
}
