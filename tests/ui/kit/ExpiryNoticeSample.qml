import QtQuick
import Torvel

// A test page: the expired-account banner `innerWidth` wide inside its
// frame (the frame adds 16 at each side), in its full or compact form,
// above a filler.
Item {
    id: sample
    property bool compact: false
    property real innerWidth: 800

    AccountExpiredNotice {
        objectName: "sample-notice"
        x: 24
        y: 24
        width: sample.innerWidth + 32
        height: implicitHeight
        compact: sample.compact
    }
}
