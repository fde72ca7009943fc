pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The twelve-key pad of code prompts: "1" to "9", Delete, "0" and Cancel in
// four rows, always laid out left to right. The page owns the typed code:
// the pad calls `append(digit)`, `remove()` and `cancel()`. Digits and
// Delete work while the pad is enabled and not busy, Cancel always; a key
// that cannot be used is drawn faded and takes no focus. The pad is one
// traversal group: at its edges the arrows pass on to the page.
//
//   NumericKeypad { objectName: "pin-keypad"; digitsEnabled: !c.lockedOut; busy: c.checking
//                   append: (d) => c.typeDigit(d); remove: () => c.removeDigit(); cancel: () => c.cancel() }
Item {
    id: pad
    // Whether the digits and Delete may be used (Cancel always may).
    property bool digitsEnabled: true
    property bool busy: false
    property var append: null
    property var remove: null
    property var cancel: null
    readonly property alias focusState: focusState
    // The focus trace names the pad, never its keys.
    readonly property bool traceHidden: true
    readonly property real keyHeight: 56
    readonly property real gap: 12

    // Moves the focus to key `index` (0..11), now or once it can take it.
    function focusKey(index) {
        focusState.focusKey(index);
    }
    function keyAt(index) {
        return keys.itemAt(index);
    }

    implicitWidth: 320
    implicitHeight: 4 * pad.keyHeight + 3 * pad.gap

    KeypadFocus {
        id: focusState
        enabled: pad.digitsEnabled
        busy: pad.busy
        onFocusRequested: index => {
            const key = keys.itemAt(index);
            if (key)
                key.forceActiveFocus();
        }
    }

    Component.onCompleted: focusState.appeared()

    Grid {
        id: grid
        objectName: pad.objectName !== "" ? pad.objectName + "-grid" : ""
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        Nav.group: true
        width: Math.min(pad.width, 320)
        anchors.horizontalCenter: parent.horizontalCenter
        columns: 3
        spacing: pad.gap
        readonly property real keyWidth: (grid.width - 2 * pad.gap) / 3

        Repeater {
            id: keys
            model: 12
            FocusSurface {
                id: key
                required property int index
                readonly property bool isDelete: key.index === 9
                readonly property bool isCancel: key.index === 11
                readonly property string digit: focusState.digitOf(key.index)
                readonly property string label: key.isCancel ? Kit.text(L10n.texts, Kit.Cancel) : key.isDelete ? Kit.text(L10n.texts, Kit.KeypadDelete) : key.digit
                objectName: pad.objectName + "-" + (key.isCancel ? "cancel" : key.isDelete ? "delete" : key.digit)
                width: grid.keyWidth
                height: pad.keyHeight
                radius: 16
                fill: Theme.surfaceContainerLowest
                enabled: key.isCancel || focusState.usableNow
                activate: () => {
                    if (key.isCancel) {
                        if (pad.cancel)
                            pad.cancel();
                    } else if (key.isDelete) {
                        if (pad.remove)
                            pad.remove();
                    } else if (pad.append) {
                        pad.append(key.digit);
                    }
                }
                onActiveFocusChanged: focusState.keyFocusChanged(key.index, key.activeFocus)
                Accessible.role: Accessible.Button
                Accessible.name: key.label

                KitText {
                    visible: !key.isDelete
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 16)
                    content: key.label
                    style: key.isCancel ? Theme.labelBoldStyle : Theme.titleLargeStyle
                    horizontalAlignment: Text.AlignHCenter
                }
                KitIcon {
                    visible: key.isDelete
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    name: "backspace"
                    color: Theme.onSurface
                }
            }
        }
    }
}
