pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The rating chip of the details pages: five amber stars of a 0..10 rating
// and the rating with one decimal, always left to right.
Row {
    id: stars
    property real rating: 0

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    spacing: 4
    height: 32

    Accessible.role: Accessible.StaticText
    Accessible.name: DetailsKit.ratingLabel(stars.rating)

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
        Repeater {
            model: DetailsKit.starIcons(stars.rating)
            KitIcon {
                required property int index
                required property string modelData
                objectName: stars.objectName !== "" ? stars.objectName + "-star-" + index : ""
                width: 24
                height: 24
                name: modelData
                color: Theme.amber
            }
        }
    }
    Text {
        objectName: stars.objectName !== "" ? stars.objectName + "-text" : ""
        anchors.verticalCenter: parent.verticalCenter
        text: DetailsKit.ratingText(stars.rating)
        textFormat: Text.PlainText
        font: Theme.labelStyle.font
        color: Theme.onSurfaceVariant
    }
}
