import QtQuick
import Torvel

// The page's Back: a raised 48 px circle with the back arrow; it asks the
// router to go back one page, as the system back does (the page is asked
// first). It is the page's chrome: a page opens on its content.
FocusSurface {
    id: button
    property bool autofocus: false
    width: 48
    height: 48
    radius: 999
    shadowToken: "raisedShadow"
    focus: button.autofocus
    Nav.chrome: true
    activate: () => UiServices.router.maybePop()
    Accessible.role: Accessible.Button
    Accessible.name: Kit.text(L10n.texts, Kit.Back)

    KitIcon {
        anchors.centerIn: parent
        width: 24
        height: 24
        name: "back"
        color: Theme.onSurface
        mirrored: button.LayoutMirroring.enabled
    }
}
