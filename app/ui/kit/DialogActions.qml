import QtQuick

// A dialog's buttons in one row at the end side, 12 apart; when they do not
// fit they stand stacked, 12 apart, at the end side.
Item {
    id: actions
    default property alias buttons: holder.data
    readonly property real rowWidth: {
        let w = 0;
        for (let i = 0; i < holder.children.length; ++i)
            w += holder.children[i].implicitWidth + (i > 0 ? 12 : 0);
        return w;
    }
    readonly property bool stacked: actions.rowWidth > actions.width

    implicitHeight: holder.height

    Item {
        id: holder
        width: actions.width
        height: {
            let h = 0;
            for (let i = 0; i < children.length; ++i)
                h = actions.stacked ? h + children[i].implicitHeight + (i > 0 ? 12 : 0)
                                    : Math.max(h, children[i].implicitHeight);
            return h;
        }
    }
    function place() {
        let x = actions.width;
        let y = 0;
        for (let i = holder.children.length - 1; i >= 0; --i) {
            const b = holder.children[i];
            b.width = Math.min(b.implicitWidth, actions.width);
            b.height = b.implicitHeight;
            if (actions.stacked) {
                b.x = actions.width - b.width;
                b.y = holder.height - y - b.height;
                y += b.height + 12;
            } else {
                x -= b.width;
                b.x = x;
                b.y = 0;
                x -= 12;
            }
        }
    }
    onWidthChanged: actions.place()
    onStackedChanged: actions.place()
    Component.onCompleted: actions.place()
}
