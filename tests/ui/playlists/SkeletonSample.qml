import QtQuick
import Torvel

// The playlists tab's skeleton over the whole page.
FocusScope {
    anchors.fill: parent
    PlaylistsSkeleton {
        anchors.fill: parent
    }
}
