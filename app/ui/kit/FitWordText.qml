import QtQuick
import Torvel

// A title that never breaks inside a word: when its widest word (laid out
// alone, on one line) is wider than the available width, the font shrinks
// by that ratio, down to 70 %; then the text wraps as usual, at word
// boundaries, and inside a word only when even 70 % leaves it too wide. It
// never elides.
KitText {
    id: fit
    readonly property real fitScale: Kit.fitWordScale(fit.style.font, fit.content, fit.width)

    font: Kit.scaledFont(fit.style.font, fit.fitScale)
    wrapMode: Text.Wrap
    elide: Text.ElideNone
}
