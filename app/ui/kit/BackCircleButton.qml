import QtQuick
import Torvel

// The page's Back: a raised 48 px circle with the back arrow; it asks the
// router to go back one page, as the system back does (the page is asked
// first).
FocusSurface {
    id: button
    property bool autofocus: false
    width: 48
    height: 48
    radius: 999
    shadowToken: "raisedShadow"
    focus: button.autofocus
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
