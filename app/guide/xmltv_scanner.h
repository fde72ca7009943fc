#pragma once
// The byte scanner of guide files. It never decodes or parses the file as a
// whole: text between tags is skipped by a search for the next "<", only the
// start tags of `channel` and `programme` are stored, their key attribute
// (`id`, `channel`) is read from the raw bytes, and only elements the caller
// wants are collected and handed on whole. Chunks may end anywhere.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace torvel {

inline constexpr qsizetype kXmltvElementLimit = 1048576; // bytes of a start tag, and of a captured element

enum class XmltvTag { channel, programme };
enum class XmltvScanDecision { capture, skip, stop };

// The value of the attribute `name` (exact bytes, no prefix removed) of the
// start tag's raw bytes, as written; unquoted values are taken too.
std::optional<QByteArrayView> findStartTagAttributeBytes(QByteArrayView startTag, QByteArrayView name);

// Raises UnsupportedContent for a nested gzip stream or a zip archive; returns
// the head without a UTF-8 byte order mark.
QByteArray checkPayloadHead(QByteArray head);

class XmltvByteParser {
public:
    using Decide = std::function<XmltvScanDecision(XmltvTag, const std::optional<QString> &key)>;
    using Emit = std::function<void(XmltvTag, QByteArrayView element)>;

    XmltvByteParser(Decide decide, Emit onElement);

    void feed(QByteArrayView chunk);
    // The file ended: an element it cut off is dropped. Later calls do nothing.
    void finish();
    // A decision said stop: the caller reads no more.
    bool stopped() const { return stopped_; }
    // The end tag of the document was met.
    bool sawTvEnd() const { return sawTvEnd_; }

private:
    enum class State {
        text,
        afterLt,
        tagName,
        skipTag,
        markupStart,
        comment,
        cdata,
        declaration,
        processingInstruction,
        startTag,
        elementBody,
        endTag,
    };
    enum class Body { text, afterLt, markupStart, comment, cdata, processingInstruction, endTagName, endTagSpace };
    enum class Markup { none, comment, cdata };
    enum class Opened { markup, processingInstruction, endTag, none };

    // Each returns the position of the next byte to examine.
    qsizetype step(const char *d, qsizetype i, qsizetype n);
    // What "<" and this byte open; counters reset for it.
    Opened openAfterLt(char b);
    // One byte inside a comment ("-"), CDATA section ("]") or processing
    // instruction ("?"): true at its closing ">".
    bool closes(char b, char closer);
    qsizetype stepTagName(uchar b, qsizetype i);
    qsizetype stepMarkupStart(uchar b, qsizetype i, bool body);
    qsizetype stepStartTag(const char *d, qsizetype i, qsizetype n);
    qsizetype stepBody(const char *d, qsizetype i, qsizetype n);
    qsizetype completeStartTag(const char *d, qsizetype i);
    void elementEnds(const char *d, qsizetype i);
    // The chunk ends inside a start tag: its bytes so far are carried over.
    void carryStartTag(const char *d, qsizetype n);
    const std::optional<QString> &keyOf(QByteArrayView startTag);

    Decide decide_;
    Emit emit_;
    State state_ = State::text;
    Body body_ = Body::text;
    char name_[10] = {};
    int nameLength_ = 0;
    XmltvTag tag_ = XmltvTag::programme;
    QByteArrayView tagName_ = "programme";
    // The start tag is read in place: from tagFrom_ of the current chunk, after
    // the bytes carried from earlier chunks (none when it began in this one).
    QByteArray startTag_;
    qsizetype tagFrom_ = 0;
    qsizetype ltAt_ = -1; // the "<" of the name being read, in this chunk; -1 before it
    bool overflow_ = false;
    char startQuote_ = 0;
    char lastSignificant_ = 0;
    char quote_ = 0;
    int declarationDepth_ = 0;
    int matched_ = 0; // of "[CDATA[", of "tv", of the element's name
    Markup markup_ = Markup::none;
    int run_ = 0;
    bool capture_ = false;
    // A captured element that began in this chunk is handed on in place from
    // elementFrom_; the builder holds one that spans chunks.
    bool inPlace_ = false;
    qsizetype elementFrom_ = 0;
    QByteArray builder_;
    qsizetype copyFrom_ = 0;
    bool stopped_ = false;
    bool closed_ = false;
    bool sawTvEnd_ = false;
    // The last key's raw bytes and decoded value: programmes come by channel.
    QByteArray lastKeyBytes_;
    std::optional<QString> lastKey_;
};

} // namespace torvel
