import QtQuick

// The help page's contact card: holds its place on the page until the card
// itself is drawn here.
Item {
    implicitHeight: 0
}
