import QtQuick
import Torvel

// "/series": the series of the active playlist (BrowseScreen.qml).
BrowseScreen {
}
