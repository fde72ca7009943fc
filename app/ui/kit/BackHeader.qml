import QtQuick
import Torvel

// A page header: the raised Back circle (the router goes back when it can,
// else nothing), 16 px, then the title (title-large) and the subtitle on
// one line cut with an ellipsis; padding 16 at the start, top and end, 8
// below. Both texts sit at the page's start edge whatever their script; each
// reads in its own direction.
Item {
    id: header
    property string title: ""
    property string subtitle: ""
    // The subtitle's reading direction: "ltr", "rtl", or "" for the one its
    // letters and the language give it.
    property string subtitleDirection: ""

    implicitHeight: Math.max(48, texts.implicitHeight) + 16 + 8

    FocusSurface {
        id: back
        objectName: header.objectName !== "" ? header.objectName + "-back" : ""
        anchors.left: parent.left
        anchors.leftMargin: 16
        y: 16
        width: 48
        height: 48
        radius: 999
        shadowToken: "cardShadow"
        Nav.chrome: true
        activate: () => {
            if (UiServices.router.canPop())
                UiServices.router.pop();
        }
        Accessible.role: Accessible.Button
        Accessible.name: Kit.text(L10n.texts, Kit.Back)
        KitIcon {
            anchors.centerIn: parent
            width: 24
            height: 24
            name: "back"
            color: Theme.onSurface
            mirrored: back.LayoutMirroring.enabled
        }
    }
    Column {
        id: texts
        anchors.left: back.right
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 16 + Math.max(0, (48 - implicitHeight) / 2)
        KitText {
            objectName: header.objectName !== "" ? header.objectName + "-title" : ""
            width: parent.width
            content: header.title
            style: Theme.titleLargeStyle
            maximumLineCount: 2
            // Set, so that the layout's mirroring turns it to the right.
            horizontalAlignment: Text.AlignLeft
        }
        KitText {
            objectName: header.objectName !== "" ? header.objectName + "-subtitle" : ""
            width: parent.width
            visible: header.subtitle !== ""
            content: header.subtitle
            readingDirection: header.subtitleDirection
            style: Theme.mutedBodyStyle
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
        }
    }
}
