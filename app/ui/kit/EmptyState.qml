import QtQuick
import Torvel

// What a screen shows when it has nothing to show: a tinted circle with the
// icon, the title, an optional message and an optional primary action,
// centred in a column at most 420 wide that scrolls when short of room.
Flickable {
    id: empty
    property string icon: "movie"
    property string title
    property string message: ""
    property string actionLabel: ""
    property var action: null
    property string actionIcon: ""
    property bool compact: false
    property bool alert: false
    property bool actionAutofocus: false

    readonly property real inset: empty.compact ? 12 : 24
    readonly property real circle: empty.compact ? 56 : 96

    // Its content's height, for a place that does not size it.
    implicitHeight: column.implicitHeight + 2 * empty.inset
    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + 2 * empty.inset)
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Accessible.role: Accessible.Grouping
    Accessible.name: empty.title

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(empty.inset, (empty.height - implicitHeight) / 2)
        width: Math.min(420, empty.width - 2 * empty.inset)
        spacing: 0

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: empty.circle
            height: empty.circle
            ShadowBox {
                anchors.fill: parent
                token: "raisedShadow"
                radius: empty.circle / 2
            }
            GradientFill {
                anchors.fill: parent
                radius: width / 2
                gradient: empty.alert ? Theme.alertTintGradient : Theme.brandTintGradient
            }
            KitIcon {
                anchors.centerIn: parent
                width: empty.compact ? 32 : 56
                height: width
                name: empty.icon
                color: empty.alert ? Theme.primary : Theme.secondary
            }
        }
        Item {
            width: 1
            height: empty.compact ? 12 : 24
        }
        KitText {
            objectName: empty.objectName !== "" ? empty.objectName + "-title" : ""
            width: parent.width
            content: empty.title
            style: empty.compact ? Theme.titleStyle : Theme.titleLargeStyle
            horizontalAlignment: Text.AlignHCenter
            maximumLineCount: 3
        }
        Item {
            visible: empty.message !== ""
            width: 1
            height: 8
        }
        KitText {
            objectName: empty.objectName !== "" ? empty.objectName + "-message" : ""
            visible: empty.message !== ""
            width: parent.width
            content: empty.message
            style: Theme.mutedBodyStyle
            horizontalAlignment: Text.AlignHCenter
            maximumLineCount: 4
        }
        Item {
            visible: empty.actionLabel !== ""
            width: 1
            height: 24
        }
        PrimaryPillButton {
            objectName: empty.objectName !== "" ? empty.objectName + "-action" : ""
            anchors.horizontalCenter: parent.horizontalCenter
            visible: empty.actionLabel !== ""
            width: Math.min(implicitWidth, column.width)
            label: empty.actionLabel
            icon: empty.actionIcon
            action: empty.action
            autofocus: empty.actionAutofocus
        }
    }
}
