import QtQuick
import Torvel

// The update sheet: a modal dialog over the root, at most 680 wide, that a
// press outside does not close, holding the update panel whose close
// action closes it. Back and Escape close it as well.
Item {
    id: layer
    anchors.fill: parent

    UpdateSheetSlot {
        id: slot
    }

    DialogFrame {
        objectName: "update-sheet"
        anchors.fill: parent
        shown: slot.showing
        maxContentWidth: 632
        dismiss: () => slot.close()

        Loader {
            width: parent.width
            active: slot.showing
            focus: true
            sourceComponent: UpdatePanel {
                width: parent ? parent.width : 0
                focus: true
                closable: true
                dismiss: () => slot.close()
            }
        }
    }
}
