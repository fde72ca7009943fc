import QtQuick
import Torvel

// Stands in for a missing logo, poster or still: the name's gradient with
// its initials (and the kind icon below unless compact), or only the kind
// icon when the name has no initials.
Item {
    id: placeholder
    property string name
    property string kindIcon: "movie"
    property bool compact: false
    property real radius: 0
    readonly property string initials: Kit.nameInitials(placeholder.name)

    clip: true

    GradientFill {
        anchors.fill: parent
        radius: placeholder.radius
        gradient: Kit.nameGradient(placeholder.name)
    }

    Item {
        id: area
        anchors.fill: parent
        anchors.margins: 8
        readonly property real boxWidth: placeholder.compact ? area.width : placeholder.width * 0.7
        readonly property real boxHeight: placeholder.compact ? area.height : placeholder.height * 0.55

        Column {
            id: lettered
            objectName: placeholder.objectName !== "" ? placeholder.objectName + "-initials" : ""
            anchors.centerIn: parent
            visible: placeholder.initials !== ""
            spacing: 4
            scale: Math.min(1, area.boxWidth / Math.max(1, implicitWidth), area.boxHeight / Math.max(1, implicitHeight))
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: placeholder.initials
                textFormat: Text.PlainText
                readonly property font styleFont: placeholder.compact ? Theme.titleStyle.font : Theme.sectionTitleStyle.font
                font.family: styleFont.family
                font.weight: styleFont.weight
                font.pixelSize: placeholder.compact ? styleFont.pixelSize : Theme.sp(34)
                color: Theme.onSecondaryContainer
                LayoutMirroring.enabled: Kit.nameDirection(placeholder.name) === Qt.RightToLeft
            }
            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: !placeholder.compact
                width: 20
                height: 20
                name: placeholder.kindIcon
                color: Theme.secondary
                opacity: 0.7
            }
        }
        KitIcon {
            anchors.centerIn: parent
            visible: placeholder.initials === ""
            width: placeholder.compact ? 24 : 32
            height: width
            name: placeholder.kindIcon
            color: Theme.secondary
        }
    }
}
