#pragma once
// The event parser of one captured guide element (a channel or a programme,
// at most a megabyte): a flat list of start, end, text and CDATA events in
// document order, and the direct children with their collected texts.
//
// Lenient on purpose: it checks neither nesting nor the document, keeps an
// unknown reference or a bare "&" as written, and takes unquoted attribute
// values. Nothing is declared, expanded or fetched: a document type is passed
// over. Unclosed markup, or elements nested deeper than kXmlMaxDepth, make the
// whole element unreadable.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <forward_list>
#include <optional>
#include <vector>

#include "guide/xmltv_text.h"

namespace torvel {

inline constexpr int kXmlMaxDepth = 256;

enum class XmlEventKind { startElement, endElement, text, cdata };

struct XmlAttribute {
    QStringView name;  // qualified, as written
    QStringView value; // references decoded
};

struct XmlEvent {
    XmlEventKind kind = XmlEventKind::text;
    QStringView name; // start and end: the qualified name as written
    QStringView text; // text: references decoded; cdata: as written
    qsizetype firstAttribute = 0;
    qsizetype attributeCount = 0;
    bool selfClosing = false;
};

// One direct child of the parsed element: its start event and the text inside
// it (nested elements' texts included, a line feed for each nested br). The
// text points into the element's buffers.
struct XmltvChildElement {
    const XmlEvent *start = nullptr;
    QStringView text;
};

// The events of one element. The views point into buffers the object owns:
// it can be moved but not copied, and views die with it or with the next
// element parsed into it. One object serves a whole pass, so its buffers are
// allocated once.
class XmlEvents {
public:
    XmlEvents() = default;
    XmlEvents(XmlEvents &&) = default;
    XmlEvents &operator=(XmlEvents &&) = default;
    XmlEvents(const XmlEvents &) = delete;
    XmlEvents &operator=(const XmlEvents &) = delete;

    const std::vector<XmlEvent> &events() const { return events_; }
    const XmlEvent &first() const { return events_.front(); }
    // The attributes of a start event, in order.
    const XmlAttribute *attributesBegin(const XmlEvent &e) const { return attributes_.data() + e.firstAttribute; }
    const XmlAttribute *attributesEnd(const XmlEvent &e) const { return attributesBegin(e) + e.attributeCount; }

    // Scratch space for texts made from this element's texts (cleaned ones).
    TextArena &arena() const { return arena_; }

private:
    friend class XmlTokenizer;
    friend bool parseElementEvents(QByteArrayView bytes, XmlEvents &out);
    friend const std::vector<XmltvChildElement> &collectChildTexts(const XmlEvents &events);
    QString source_;
    mutable TextArena arena_; // decoded values, child texts, cleaned texts
    std::vector<XmlEvent> events_;
    std::vector<XmlAttribute> attributes_;
    mutable std::vector<XmltvChildElement> children_;
};

// The events of one captured element decoded as UTF-8 (malformed sequences
// become U+FFFD), into `out`; false when the text cannot be parsed, holds no
// events or does not begin with a start element.
bool parseElementEvents(QByteArrayView bytes, XmlEvents &out);
std::optional<XmlEvents> parseElementEvents(QByteArrayView bytes);

// "tv:title" → "title"; ":x" and "x" stay whole.
QStringView localName(QStringView qualified);

// The value of the first attribute of a start event whose local name is
// `name` (case-sensitive).
std::optional<QStringView> attributeByLocalName(const XmlEvents &events, const XmlEvent &start, QStringView name);
std::optional<QString> attributeTextByLocalName(const XmlEvents &events, const XmlEvent &start, QStringView name);

// The direct children of the element, valid until the next element is parsed
// into `events`.
const std::vector<XmltvChildElement> &collectChildTexts(const XmlEvents &events);

} // namespace torvel
