import QtQuick
import Torvel

// What a hero page says of its item: the "New movie" or "New series" badge,
// the title (its own direction, up to 4 lines), the year and rating chips
// and the description (up to 4 lines). Everything stands at the block's
// start side, which the page's mirroring decides: a Latin title on an
// Arabic page sits at the right like the badge and the chips, an Arabic
// title on an English page at the left. (A Column places its children at
// the left whatever the mirroring; the mirrored anchor moves the badge.)
Column {
    id: block
    property heroItem item
    property heroTexts texts

    readonly property bool chipsShown: block.item.yearText !== "" || block.item.ratingText !== ""

    HeroNewBadge {
        objectName: block.objectName + "-badge"
        anchors.left: parent.left
        maxWidth: block.width
        icon: block.item.kindIcon
        label: block.item.movie ? block.texts.newMovie : block.texts.newSeries
    }
    Item {
        width: 1
        height: 8
    }
    Text {
        objectName: block.objectName + "-title"
        width: block.width
        text: block.item.title
        textFormat: Text.PlainText
        font: Theme.sectionTitleStyle.font
        color: Theme.sectionTitleStyle.color
        wrapMode: Text.Wrap
        maximumLineCount: 4
        elide: Text.ElideRight
        // The title reads in its own direction; it is aligned with the
        // page's start side (the mirroring turns the left alignment).
        horizontalAlignment: Text.AlignLeft
    }
    Item {
        visible: block.chipsShown
        width: 1
        height: 8
    }
    Flow {
        objectName: block.objectName + "-chips"
        visible: block.chipsShown
        width: block.width
        spacing: 8
        InfoChip {
            objectName: block.objectName + "-year"
            visible: block.item.yearText !== ""
            icon: "calendar"
            label: block.item.yearText
            maxWidth: block.width
        }
        InfoChip {
            objectName: block.objectName + "-rating"
            visible: block.item.ratingText !== ""
            icon: "star"
            label: block.item.ratingText
            maxWidth: block.width
        }
    }
    Item {
        visible: block.item.description !== ""
        width: 1
        height: 12
    }
    Text {
        objectName: block.objectName + "-description"
        visible: block.item.description !== ""
        width: block.width
        text: block.item.description
        textFormat: Text.PlainText
        font: Theme.bodyStyle.font
        color: Theme.bodyStyle.color
        wrapMode: Text.Wrap
        maximumLineCount: 4
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
    }
}
