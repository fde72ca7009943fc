import QtQuick

// A dialog's buttons in one row at the end side, 12 apart; when they do not
// fit they stand stacked, 12 apart, at the end side. The grid follows the
// layout's mirroring: in a right-to-left language the end side is the left
// one and the last button (the confirming one) stands at the left end.
Item {
    id: actions
    default property alias buttons: holder.data
    // A hidden button takes no room.
    readonly property real rowWidth: {
        let w = 0;
        let shown = 0;
        for (let i = 0; i < holder.children.length; ++i) {
            const b = holder.children[i];
            if (!b.visible)
                continue;
            w += b.implicitWidth + (shown > 0 ? 12 : 0);
            ++shown;
        }
        return w;
    }
    readonly property bool stacked: actions.rowWidth > actions.width

    implicitHeight: holder.height

    Grid {
        id: holder
        anchors.right: parent.right
        columns: actions.stacked ? 1 : Math.max(1, holder.children.length)
        rowSpacing: 12
        columnSpacing: 12
        horizontalItemAlignment: Grid.AlignRight
        verticalItemAlignment: Grid.AlignVCenter
    }
    // A button wider than the dialog keeps to its width.
    function fit() {
        for (let i = 0; i < holder.children.length; ++i) {
            const b = holder.children[i];
            b.width = Qt.binding(() => Math.min(b.implicitWidth, actions.width));
        }
    }
    onWidthChanged: actions.fit()
    Component.onCompleted: actions.fit()
}
