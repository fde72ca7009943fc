/*
 * Turns the bytes of one captured guide element into a flat list of events, then into its direct
 * children with their texts. parseElementEvents decodes the bytes into the object's source buffer,
 * empties the lists of the previous element and runs the tokenizer, which pushes events and
 * attributes as views into the object's buffers. collectChildTexts walks the finished list
 * afterwards and joins split texts in the same arena that holds the decoded references. Refilling
 * the object therefore invalidates the events, attributes and child texts taken from it.
 */
#include "guide/xmltv_events.h"

#include "frame/text_scan.h"
#include "guide/xmltv_text.h"

#include <QStringDecoder>

namespace torvel {

namespace {} // namespace

// One pass over the element's text; positions only move forward, nothing
// recurses.
class XmlTokenizer {
public:
    // The view is taken here, so the source must already be decoded and cut to its final length.
    explicit XmlTokenizer(XmlEvents &out) : out_(out), s_(out.source_) {}

    // Takes either the text up to the next "<" or one piece of markup per round: "<a>x</a>" gives
    // a start, the text "x" and an end. On false, the events pushed so far stay in the list.
    bool run()
    {
        const qsizetype n = s_.size();
        while (i_ < n) {
            if (s_[i_] != u'<') {
                qsizetype j = s_.indexOf(u'<', i_);
                if (j < 0)
                    j = n;
                addText(s_.sliced(i_, j - i_));
                i_ = j;
            } else if (!markup()) {
                return false;
            }
        }
        return true;
    }

private:
    QStringView decoded(QStringView raw) { return decodeXmlReferences(raw, out_.arena_); }

    void addText(QStringView raw)
    {
        XmlEvent e;
        e.kind = XmlEventKind::text;
        e.text = decoded(raw);
        out_.events_.push_back(e);
    }

    // Skips to the end of `close` after `from`; false when it never comes.
    bool skipPast(qsizetype from, QStringView close)
    {
        const qsizetype end = s_.indexOf(close, from);
        if (end < 0)
            return false;
        i_ = end + close.size();
        return true;
    }

    bool markup()
    {
        const qsizetype n = s_.size();
        // A "<" as the very last unit is kept as text; the test also guards the look at the
        // following unit.
        if (i_ + 1 >= n) {
            addText(s_.sliced(i_));
            i_ = n;
            return true;
        }
        const char16_t c = s_[i_ + 1].unicode();
        if (c == '!')
            return bang();
        if (c == '?')
            return skipPast(i_ + 2, u"?>");
        if (c == '/')
            return endTag();
        // "a < b" becomes three text events, "a ", "<" and " b", which collectChildTexts joins
        // again.
        if (text::isXmlJsonSpace(c) || c == '<' || c == '>' || c == '=') {
            addText(s_.sliced(i_, 1)); // a stray "<" is text
            ++i_;
            return true;
        }
        return startTag();
    }

    // Comments leave no event, and CDATA becomes one without reference decoding, so "&amp;" inside
    // it stays as written. A missing terminator fails the whole element.
    bool bang()
    {
        const QStringView rest = s_.sliced(i_);
        if (rest.startsWith(u"<!--"))
            return skipPast(i_ + 4, u"-->");
        if (rest.startsWith(u"<![CDATA[")) {
            const qsizetype from = i_ + 9;
            const qsizetype end = s_.indexOf(u"]]>", from);
            if (end < 0)
                return false;
            XmlEvent e;
            e.kind = XmlEventKind::cdata;
            e.text = s_.sliced(from, end - from);
            out_.events_.push_back(e);
            i_ = end + 3;
            return true;
        }
        // A declaration or document type: passed over, never interpreted.
        char16_t quote = 0;
        // Only a ">" outside quotes and brackets ends the declaration. In <!DOCTYPE tv [<!ENTITY a
        // ">">]> the first ">" is quoted and the second stands at depth 1, so the third ends it.
        int depth = 0;
        for (qsizetype j = i_ + 2; j < s_.size(); ++j) {
            const char16_t b = s_[j].unicode();
            if (quote) {
                quote = b == quote ? 0 : quote;
            } else if (b == '"' || b == '\'') {
                quote = b;
            } else if (b == '[') {
                ++depth;
            } else if (b == ']') {
                // Held at zero: after a stray "]" a depth of -1 would keep the closing ">" from
                // being recognised.
                depth = std::max(0, depth - 1);
            } else if (b == '>' && depth == 0) {
                i_ = j + 1;
                return true;
            }
        }
        return false;
    }

    bool endTag()
    {
        const qsizetype end = s_.indexOf(u'>', i_ + 2);
        if (end < 0)
            return false;
        QStringView name = s_.sliced(i_ + 2, end - i_ - 2);
        // The name ends at the first blank, so "</title >" gives "title". It is not compared with
        // the open element.
        qsizetype k = 0;
        while (k < name.size() && !text::isXmlJsonSpace(name[k].unicode()))
            ++k;
        XmlEvent e;
        e.kind = XmlEventKind::endElement;
        e.name = name.first(k);
        out_.events_.push_back(e);
        // Surplus end tags must not push the depth below zero, or later elements could nest deeper
        // than kXmlMaxDepth.
        depth_ = std::max(0, depth_ - 1);
        i_ = end + 1;
        return true;
    }

    void skipBlanks()
    {
        while (i_ < s_.size() && text::isXmlJsonSpace(s_[i_].unicode()))
            ++i_;
    }

    // Up to a blank, "/", ">", "<", or "=" when it ends names.
    QStringView token(bool attributeName)
    {
        const qsizetype from = i_;
        const char16_t *d = s_.utf16();
        const qsizetype n = s_.size();
        while (i_ < n) {
            const char16_t c = d[i_];
            // An empty result means that the position did not move; a caller that loops has to
            // step on itself.
            if (text::isXmlJsonSpace(c) || c == '/' || c == '>' || c == '<' || (attributeName && c == '='))
                break;
            ++i_;
        }
        return s_.sliced(from, i_ - from);
    }

    // An attribute's value after "=": quoted, or up to a blank, ">" or "/>".
    std::optional<QStringView> attributeValue()
    {
        const qsizetype n = s_.size();
        if (i_ < n && (s_[i_] == u'"' || s_[i_] == u'\'')) {
            const qsizetype end = s_.indexOf(s_[i_], i_ + 1);
            if (end < 0)
                return std::nullopt;
            const QStringView v = s_.sliced(i_ + 1, end - i_ - 1);
            i_ = end + 1;
            return v;
        }
        const qsizetype from = i_;
        // A "/" ends the value only directly before ">": in src=a/b/> the value is "a/b".
        while (i_ < n && !text::isXmlJsonSpace(s_[i_].unicode()) && s_[i_] != u'>' && s_[i_] != u'<' &&
               !(s_[i_] == u'/' && i_ + 1 < n && s_[i_ + 1] == u'>'))
            ++i_;
        return s_.sliced(from, i_ - from);
    }

    bool startTag()
    {
        ++i_;
        XmlEvent e;
        e.kind = XmlEventKind::startElement;
        e.name = token(false);
        // Kept as an index because the attribute vector may reallocate while it grows.
        e.firstAttribute = qsizetype(out_.attributes_.size());
        const qsizetype n = s_.size();
        while (true) {
            skipBlanks();
            // The end of the text or a new "<" inside a tag makes the element unreadable.
            if (i_ >= n || s_[i_] == u'<')
                return false;
            if (s_[i_] == u'>') {
                ++i_;
                break;
            }
            // A "/" without ">" after it is skipped, so <a / b="1"> still has the attribute b.
            if (s_[i_] == u'/') {
                ++i_;
                if (i_ < n && s_[i_] == u'>') {
                    e.selfClosing = true;
                    ++i_;
                    break;
                }
                continue;
            }
            XmlAttribute a;
            a.name = token(true);
            // Blanks, "<", ">" and "/" were handled above, so only "=" gives an empty name.
            // Stepping over it keeps the loop from standing still.
            if (a.name.isEmpty()) { // a stray "="
                ++i_;
                continue;
            }
            skipBlanks();
            // Blanks are allowed on both sides of "=". An attribute without "=" is still recorded,
            // with a null value.
            if (i_ < n && s_[i_] == u'=') {
                ++i_;
                skipBlanks();
                const std::optional<QStringView> v = attributeValue();
                if (!v)
                    return false;
                a.value = decoded(*v);
            }
            out_.attributes_.push_back(a);
        }
        e.attributeCount = qsizetype(out_.attributes_.size()) - e.firstAttribute;
        out_.events_.push_back(e);
        // Self-closing elements do not count. 256 open elements pass and the 257th fails, though
        // its start event is already in the list.
        if (!e.selfClosing && ++depth_ > kXmlMaxDepth)
            return false;
        return true;
    }

    XmlEvents &out_;
    QStringView s_;
    qsizetype i_ = 0;
    int depth_ = 0;
};

bool parseElementEvents(QByteArrayView bytes, XmlEvents &out)
{
    // Decoded into the buffer of the previous element: one UTF-16 unit at
    // most per byte.
    QString &source = out.source_;
    source.resize(bytes.size());
    // Stateless, because each element is complete in itself: a sequence cut off at the end counts
    // as malformed instead of waiting for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QChar *end = utf8.appendToBuffer(source.data(), bytes);
    source.resize(end - source.constData());
    out.events_.clear();
    out.attributes_.clear();
    out.children_.clear();
    // Decoded references, child texts and cleaned texts are each no longer
    // than what they are made from.
    out.arena_.reset(2 * source.size() + 16);
    // The tokenizer has to run first, since the other tests look at the events it pushed. Text
    // before the first tag, even a blank, makes the result false.
    return XmlTokenizer(out).run() && !out.events_.empty() && out.events_.front().kind == XmlEventKind::startElement;
}

std::optional<XmlEvents> parseElementEvents(QByteArrayView bytes)
{
    XmlEvents events;
    if (!parseElementEvents(bytes, events))
        return std::nullopt;
    // XmlEvents cannot be copied; the return moves it into the optional.
    return events;
}

QStringView localName(QStringView qualified)
{
    const qsizetype colon = qualified.indexOf(u':');
    return colon > 0 ? qualified.sliced(colon + 1) : qualified;
}

std::optional<QStringView> attributeByLocalName(const XmlEvents &events, const XmlEvent &start, QStringView name)
{
    // `start` must come from the same `events`, as it holds only indexes into that object's
    // attributes. An attribute with an empty value is found; nullopt means there is none of that
    // name.
    for (const XmlAttribute *a = events.attributesBegin(start); a != events.attributesEnd(start); ++a) {
        if (localName(a->name) == name)
            return a->value;
    }
    return std::nullopt;
}

std::optional<QString> attributeTextByLocalName(const XmlEvents &events, const XmlEvent &start, QStringView name)
{
    const std::optional<QStringView> v = attributeByLocalName(events, start, name);
    // The copy outlives the next element parsed into `events`, which the view does not.
    return v ? std::optional<QString>(v->toString()) : std::nullopt;
}

namespace {

// The text of the current child: a single piece is used in place, more are
// joined in the arena.
class ChildText {
public:
    explicit ChildText(TextArena &arena) : arena_(arena) {}
    void start() { pieces_ = 0, single_ = {}; }
    void add(QStringView piece)
    {
        if (pieces_ == 0) {
            single_ = piece;
        } else {
            // Joining begins with the second piece: for "a", a line feed and "b", the held "a" is
            // appended first, then the other two, giving "a\nb".
            if (pieces_ == 1) {
                arena_.begin();
                arena_.append(single_);
            }
            arena_.append(piece);
        }
        ++pieces_;
    }
    QStringView text() { return pieces_ <= 1 ? single_ : arena_.finish(); }

private:
    TextArena &arena_;
    int pieces_ = 0;
    QStringView single_;
};

} // namespace

// Depth counts the elements open below the parsed one, and a child starts at depth 0. Each call
// collects afresh into the same vector, replacing the previous result.
const std::vector<XmltvChildElement> &collectChildTexts(const XmlEvents &events)
{
    std::vector<XmltvChildElement> &children = events.children_;
    children.clear();
    const std::vector<XmlEvent> &list = events.events();
    int depth = 0;
    bool current = false;
    ChildText text(events.arena_);
    // Static because a child holding nothing but a br keeps a view of this character after the
    // function returns.
    static constexpr char16_t kLineFeed = u'\n';
    // Event 0 is the parsed element's own start.
    for (size_t k = 1; k < list.size(); ++k) {
        const XmlEvent &e = list[k];
        switch (e.kind) {
        case XmlEventKind::startElement:
            if (depth == 0) {
                if (current)
                    children.back().text = text.text();
                children.push_back({&e, QStringView()});
                text.start();
                current = !e.selfClosing;
                depth = e.selfClosing ? 0 : 1;
            } else {
                if (current && localName(e.name).compare(u"br", Qt::CaseInsensitive) == 0)
                    text.add(QStringView(&kLineFeed, 1));
                depth += e.selfClosing ? 0 : 1;
            }
            break;
        case XmlEventKind::endElement:
            // Names are not compared: an end closes the innermost open element. At depth 0 it is
            // ignored, as with the parsed element's own end.
            if (depth > 0 && --depth == 0 && current) {
                children.back().text = text.text();
                current = false;
            }
            break;
        case XmlEventKind::text:
        case XmlEventKind::cdata:
            // Text between the children, such as indentation, is dropped.
            if (depth > 0 && current)
                text.add(e.text);
            break;
        }
    }
    // A child still open when the events run out keeps its text: in <p><title><b>News</p> the one
    // end tag only closes b, and title gets "News" here.
    if (current)
        children.back().text = text.text();
    return children;
}

} // namespace torvel
