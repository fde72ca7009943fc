import QtQuick
import Torvel

// The radio's level bars: moving while `active` and motion is allowed,
// still otherwise.
LevelBarsPainter {
    reduceMotion: Theme.reduceMotion
    mirrored: LayoutMirroring.enabled
}
