import QtQuick
import Torvel

// The kit's text: plain text only, laid out in the direction the language
// and its letters give it, or in `readingDirection` when that is set (a
// direction mark goes in front when Qt would choose otherwise). Set
// `content`, not `text`.
Text {
    id: kitText
    property string content: ""
    property var style: Theme.bodyStyle
    // "ltr", "rtl" or "" for the language's and the letters' choice.
    property string readingDirection: ""

    text: kitText.readingDirection === "" ? Kit.directedText(L10n.texts, kitText.content)
                                          : Kit.textInDirection(kitText.readingDirection, kitText.content)
    textFormat: Text.PlainText
    font: kitText.style.font
    color: kitText.style.color
    elide: Text.ElideRight
    wrapMode: maximumLineCount > 1 ? Text.Wrap : Text.NoWrap
}
