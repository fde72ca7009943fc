import QtQuick
import Torvel

// "/movies": the movies of the active playlist (BrowseScreen.qml).
BrowseScreen {
}
