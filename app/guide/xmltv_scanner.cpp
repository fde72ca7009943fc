/*
 * Cuts whole channel and programme elements out of a guide file's bytes, fed in chunks of any
 * size. feed drives step over a state machine that survives chunk ends; once a start tag is
 * complete, decide_ has the element captured, skipped or the scan stopped. A captured element goes
 * to emit_ straight from the chunk if it lies inside it, otherwise from builder_, which collects
 * the pieces. Positions such as tagFrom_ and copyFrom_ count within the current chunk, so feed
 * resets them on entry and copies unfinished bytes on exit.
 */
#include "guide/xmltv_scanner.h"

#include "frame/text_scan.h"
#include "guide/xmltv_text.h"
#include "sources/m3u_text.h"

#include <cstring>
#include <utility>

namespace torvel {

namespace {

constexpr char kCdataOpen[] = "[CDATA[";

} // namespace

// Walks the attributes from left to right and gives the first whose name matches byte for byte, as
// a view into the tag. Values of other attributes are consumed whole, so text such as id= inside a
// quoted value can't be taken for an attribute.
std::optional<QByteArrayView> findStartTagAttributeBytes(QByteArrayView tag, QByteArrayView name)
{
    const char *d = tag.data();
    const qsizetype n = tag.size();
    qsizetype i = 1;
    while (i < n && !text::isXmlJsonSpace(d[i]) && d[i] != '/' && d[i] != '>')
        ++i;
    const auto skipBlanks = [&] {
        while (i < n && text::isXmlJsonSpace(d[i]))
            ++i;
    };
    while (true) {
        skipBlanks();
        if (i >= n)
            return std::nullopt;
        const qsizetype nameFrom = i;
        while (i < n && !text::isXmlJsonSpace(d[i]) && d[i] != '/' && d[i] != '=' && d[i] != '>')
            ++i;
        if (i == nameFrom) {
            // A stray "/", "=" or ">" yields an empty name; stepping over it keeps the loop from
            // standing still.
            ++i;
            continue;
        }
        const QByteArrayView attr(d + nameFrom, i - nameFrom);
        skipBlanks();
        // A name without a value is passed over; i already stands on whatever follows it.
        if (i >= n || d[i] != '=')
            continue;
        ++i;
        skipBlanks();
        QByteArrayView value;
        if (i < n && (d[i] == '"' || d[i] == '\'')) {
            const char *close = static_cast<const char *>(std::memchr(d + i + 1, d[i], size_t(n - i - 1)));
            // Without a closing quote the value stops before the tag's last byte. The max keeps
            // the length at 0 when the opening quote is itself that last byte.
            const qsizetype end = close ? close - d : std::max(i + 1, n - 1);
            value = QByteArrayView(d + i + 1, end - i - 1);
            i = close ? end + 1 : n;
        } else {
            const qsizetype from = i;
            // An unquoted value may contain "/", as a path does; only a "/" directly before ">"
            // ends it.
            while (i < n && !text::isXmlJsonSpace(d[i]) && d[i] != '>' &&
                   !(d[i] == '/' && i + 1 < n && d[i + 1] == '>'))
                ++i;
            value = QByteArrayView(d + from, i - from);
        }
        if (attr == name)
            return value;
    }
}

// A head shorter than a signature doesn't match it, so the caller has to gather at least four
// bytes before a zip archive can be noticed.
QByteArray checkPayloadHead(QByteArray head)
{
    const auto starts = [&](std::initializer_list<uchar> bytes) {
        if (head.size() < qsizetype(bytes.size()))
            return false;
        qsizetype k = 0;
        for (const uchar b : bytes) {
            if (uchar(head[k++]) != b)
                return false;
        }
        return true;
    };
    if (starts({0x1F, 0x8B}))
        throw UnsupportedContent(UnsupportedContentKind::nestedGzip);
    if (starts({0x50, 0x4B, 0x03, 0x04}))
        throw UnsupportedContent(UnsupportedContentKind::zip);
    if (starts({0xEF, 0xBB, 0xBF}))
        head.remove(0, 3);
    return head;
}

XmltvByteParser::XmltvByteParser(Decide decide, Emit onElement)
    : decide_(std::move(decide)), emit_(std::move(onElement))
{}

// Runs the state machine over one chunk, then saves what must outlive it, because the next call
// brings other bytes and positions that start at 0 again.
void XmltvByteParser::feed(QByteArrayView chunk)
{
    if (stopped_ || closed_)
        return;
    const char *d = chunk.data();
    const qsizetype n = chunk.size();
    // With copyFrom_ and tagFrom_ at 0, an element or start tag carried over continues from this
    // chunk's first byte. ltAt_ at -1 tells stepTagName that the "<" came in an earlier chunk.
    copyFrom_ = 0;
    tagFrom_ = 0;
    ltAt_ = -1;
    qsizetype i = 0;
    while (i < n && !stopped_)
        i = step(d, i, n);
    if (stopped_)
        return;
    if (state_ == State::startTag)
        carryStartTag(d, n);
    if (!capture_)
        return;
    // The element began in this chunk and is still open: from here on it lives in the builder, and
    // later chunks are appended from copyFrom_.
    if (inPlace_) {
        inPlace_ = false;
        builder_.resize(0);
        builder_.append(d + elementFrom_, n - elementFrom_);
    } else {
        builder_.append(d + copyFrom_, n - copyFrom_);
    }
    // Only the capture is given up. state_ stays elementBody, so the end tag is still looked for
    // and the elements after it are read as usual.
    if (builder_.size() > kXmltvElementLimit) {
        capture_ = false;
        builder_ = QByteArray();
    }
}

// After an overflow nothing more is stored, yet stepStartTag goes on tracking quotes, so the tag's
// real end is found and completeStartTag can skip the element.
void XmltvByteParser::carryStartTag(const char *d, qsizetype n)
{
    if (overflow_)
        return;
    startTag_.append(d + tagFrom_, n - tagFrom_);
    if (startTag_.size() > kXmltvElementLimit) {
        startTag_ = QByteArray();
        overflow_ = true;
    }
}

void XmltvByteParser::finish()
{
    if (closed_)
        return;
    closed_ = true;
    capture_ = false;
    inPlace_ = false;
    builder_ = QByteArray();
    startTag_ = QByteArray();
}

// Some states return i unchanged after switching state, so that the new state reads the same byte
// again; progress then comes from that state.
qsizetype XmltvByteParser::step(const char *d, qsizetype i, qsizetype n)
{
    const char b = d[i];
    switch (state_) {
    case State::text: {
        const char *lt = static_cast<const char *>(std::memchr(d + i, '<', size_t(n - i)));
        if (!lt)
            return n;
        state_ = State::afterLt;
        ltAt_ = lt - d;
        return ltAt_ + 1;
    }
    case State::afterLt:
        // A "<" followed by a blank or ">" opens nothing, so the scan falls back to text.
        if (text::isXmlJsonSpace(b) || b == '>') {
            state_ = State::text;
            return i + 1;
        }
        switch (openAfterLt(b)) {
        case Opened::markup: state_ = State::markupStart; break;
        case Opened::processingInstruction: state_ = State::processingInstruction; break;
        case Opened::endTag: state_ = State::endTag; break;
        case Opened::none:
            if (b != '<') {
                state_ = State::tagName;
                name_[0] = b;
                nameLength_ = 1;
            } else {
                // In a run of several "<" the latest one opens the tag, so its position replaces
                // the earlier one.
                ltAt_ = i;
            }
            break;
        }
        return i + 1;
    case State::tagName: return stepTagName(uchar(b), i);
    case State::skipTag:
        // A ">" inside quotes doesn't end the tag, while an unquoted "<" means the tag was left
        // open and another starts here.
        for (; i < n; ++i) {
            const char c = d[i];
            if (quote_) {
                if (c == quote_)
                    quote_ = 0;
            } else if (c == '"' || c == '\'') {
                quote_ = c;
            } else if (c == '<' || c == '>') {
                state_ = c == '<' ? State::afterLt : State::text;
                ltAt_ = i;
                return i + 1;
            }
        }
        return n;
    case State::markupStart: return stepMarkupStart(uchar(b), i, false);
    case State::comment:
    case State::cdata:
    case State::processingInstruction:
        if (closes(b, state_ == State::comment ? '-' : state_ == State::cdata ? ']' : '?'))
            state_ = State::text;
        return i + 1;
    case State::declaration:
        // A DOCTYPE can hold an internal subset in brackets with declarations of its own, so only
        // a ">" outside quotes and at depth 0 ends it.
        if (quote_) {
            if (b == quote_)
                quote_ = 0;
        } else if (b == '"' || b == '\'') {
            quote_ = b;
        } else if (b == '[') {
            ++declarationDepth_;
        } else if (b == ']') {
            declarationDepth_ = std::max(0, declarationDepth_ - 1);
        } else if (b == '>' && declarationDepth_ == 0) {
            state_ = State::text;
        }
        return i + 1;
    case State::startTag: return stepStartTag(d, i, n);
    case State::elementBody: return stepBody(d, i, n);
    case State::endTag:
        // Matches "tv", then blanks, then ">". A longer name such as "tvx" fails at the x and
        // leaves sawTvEnd_ alone.
        if (matched_ < 2) {
            if (b == "tv"[matched_]) {
                ++matched_;
                return i + 1;
            }
        } else if (text::isXmlJsonSpace(b)) {
            return i + 1;
        } else if (b == '>') {
            sawTvEnd_ = true;
        }
        // The byte is not consumed: if it is the ">" just seen, skipTag reads it again and closes
        // the tag at once.
        state_ = State::skipTag;
        quote_ = 0;
        return i;
    }
    return i + 1;
}

// Shared by step for the outer document and stepBody inside an element, so both recognise the same
// openings.
XmltvByteParser::Opened XmltvByteParser::openAfterLt(char b)
{
    switch (b) {
    case '!':
        markup_ = Markup::none;
        matched_ = 0;
        return Opened::markup;
    case '?': run_ = 0; return Opened::processingInstruction;
    case '/': matched_ = 0; return Opened::endTag;
    default: return Opened::none;
    }
}

// run_ counts closers in a row and is a member, so a terminator split between chunks is still
// recognised. For comments and CDATA sections any count from 2 up will do: three "]" and then ">"
// also close the section. A processing instruction needs its "?" directly before the ">".
bool XmltvByteParser::closes(char b, char closer)
{
    if (closer == '?') { // "?>"
        const bool end = b == '>' && run_ == 1;
        run_ = b == '?' ? 1 : 0;
        return end;
    }
    if (b == closer) { // "-->", "]]>"
        ++run_;
        return false;
    }
    const bool end = b == '>' && run_ >= 2;
    run_ = 0;
    return end;
}

qsizetype XmltvByteParser::stepTagName(uchar b, qsizetype i)
{
    if (text::isXmlJsonSpace(char(b)) || b == '/' || b == '>') {
        const QByteArrayView name(name_, nameLength_);
        if (name == "programme" || name == "channel") {
            tag_ = name == "programme" ? XmltvTag::programme : XmltvTag::channel;
            tagName_ = tag_ == XmltvTag::programme ? QByteArrayView("programme") : QByteArrayView("channel");
            startTag_.resize(0);
            if (ltAt_ >= 0) { // "<" and the name are in this chunk
                tagFrom_ = ltAt_;
            } else {
                // The "<" was in an earlier chunk, so the opening is rebuilt from the known name.
                // A startTag_ that isn't empty later tells completeStartTag that the tag can't be
                // read in place.
                startTag_.append('<');
                startTag_.append(tagName_);
                tagFrom_ = i;
            }
            overflow_ = false;
            startQuote_ = 0;
            lastSignificant_ = 0;
            state_ = State::startTag;
        } else {
            state_ = State::skipTag;
            quote_ = 0;
        }
        // The delimiter stays unread, because a "/" or ">" right after the name matters to the
        // next state.
        return i;
    }
    if (b == '<') {
        state_ = State::afterLt;
        ltAt_ = i;
    } else if (nameLength_ < int(sizeof name_)) {
        // Further characters are dropped. Ten bytes are one more than "programme" has, so a longer
        // name that begins with it, such as "programmes", still compares as different.
        name_[nameLength_++] = char(b);
    }
    return i + 1;
}

qsizetype XmltvByteParser::stepMarkupStart(uchar b, qsizetype i, bool body)
{
    const auto mismatch = [&] {
        markup_ = Markup::none;
        if (body) {
            // Inside an element an unknown "<!" counts as text; outside it is read as a
            // declaration. Either way the byte that didn't fit is read again by the new state.
            body_ = Body::text;
        } else {
            state_ = State::declaration;
            quote_ = 0;
            declarationDepth_ = 0;
        }
        return i;
    };
    const auto enter = [&](Markup kind) {
        markup_ = Markup::none;
        run_ = 0;
        if (body)
            body_ = kind == Markup::comment ? Body::comment : Body::cdata;
        else
            state_ = kind == Markup::comment ? State::comment : State::cdata;
        return i + 1;
    };
    switch (markup_) {
    case Markup::none:
        if (b == '-')
            markup_ = Markup::comment;
        else if (b == '[')
            markup_ = Markup::cdata, matched_ = 1;
        else
            return mismatch();
        return i + 1;
    case Markup::comment: return b == '-' ? enter(Markup::comment) : mismatch();
    case Markup::cdata:
        if (b != uchar(kCdataOpen[matched_]))
            return mismatch();
        // matched_ starts at 1 for the first "[" and reaches 7 at the second, the full length of
        // kCdataOpen.
        return ++matched_ == 7 ? enter(Markup::cdata) : i + 1;
    }
    return i + 1;
}

// Finds the ">" that ends the tag and treats quoted values as opaque. startQuote_ and
// lastSignificant_ are members, so a chunk may end inside a value or between "/" and ">".
qsizetype XmltvByteParser::stepStartTag(const char *d, qsizetype i, qsizetype n)
{
    while (i < n) {
        if (startQuote_) { // the value runs to its closing quote
            const char *close = static_cast<const char *>(std::memchr(d + i, startQuote_, size_t(n - i)));
            if (!close)
                return n;
            lastSignificant_ = startQuote_;
            startQuote_ = 0;
            i = close - d + 1;
            continue;
        }
        qsizetype j = i;
        for (; j < n; ++j) {
            const char c = d[j];
            if (c == '"' || c == '\'' || c == '<' || c == '>')
                break;
            // Blanks are left out, so a "/" with blanks before the ">" still marks the element as
            // self-closing.
            if (!text::isXmlJsonSpace(c))
                lastSignificant_ = c;
        }
        if (j == n)
            return n;
        const char b = d[j];
        // An unquoted "<" can't belong to a start tag: what was collected is dropped and this "<"
        // opens the next tag.
        if (b == '<') {
            startTag_.resize(0);
            state_ = State::afterLt;
            ltAt_ = j;
            return j + 1;
        }
        if (b == '>')
            return completeStartTag(d, j);
        startQuote_ = b;
        lastSignificant_ = b;
        i = j + 1;
    }
    return n;
}

// Decoding runs again only when the raw bytes differ from the last key. The result refers to
// lastKey_, which the next different key overwrites, so a decide_ callback that keeps the key has
// to copy it.
const std::optional<QString> &XmltvByteParser::keyOf(QByteArrayView startTag)
{
    static const std::optional<QString> none;
    const std::optional<QByteArrayView> raw =
        findStartTagAttributeBytes(startTag, tag_ == XmltvTag::programme ? "channel" : "id");
    if (!raw)
        return none;
    if (!lastKey_ || lastKeyBytes_ != *raw) {
        lastKeyBytes_ = raw->toByteArray();
        lastKey_ = decodeAttributeBytes(*raw);
    }
    return lastKey_;
}

qsizetype XmltvByteParser::completeStartTag(const char *d, qsizetype i)
{
    const bool selfClosing = lastSignificant_ == '/';
    // The whole start tag: in place, or what was carried plus this chunk's part.
    const bool inPlace = startTag_.isEmpty() && !overflow_;
    if (!inPlace && !overflow_) {
        startTag_.append(d + tagFrom_, i + 1 - tagFrom_);
        overflow_ = startTag_.size() > kXmltvElementLimit;
    }
    const QByteArrayView tag = inPlace ? QByteArrayView(d + tagFrom_, i + 1 - tagFrom_) : QByteArrayView(startTag_);
    // An in-place tag is measured here for the first time; carried bytes were checked as they were
    // added.
    overflow_ = overflow_ || tag.size() > kXmltvElementLimit;
    const auto enterBody = [&](bool capture) {
        // A self-closing element has no end tag to wait for, so entering elementBody would swallow
        // what follows it.
        if (selfClosing) {
            state_ = State::text;
            return;
        }
        state_ = State::elementBody;
        body_ = Body::text;
        capture_ = capture;
    };
    // An oversized element is skipped without asking decide_, since its key may not have been
    // stored.
    if (overflow_) {
        overflow_ = false;
        startTag_ = QByteArray();
        enterBody(false);
        return i + 1;
    }
    switch (decide_(tag_, keyOf(tag))) {
    // state_ stays at startTag here, which does no harm because feed returns on stopped_ before it
    // would carry the tag over.
    case XmltvScanDecision::stop: stopped_ = true; break;
    case XmltvScanDecision::skip: enterBody(false); break;
    case XmltvScanDecision::capture:
        if (selfClosing) {
            state_ = State::text;
            emit_(tag_, tag);
        } else if (inPlace) {
            inPlace_ = true;
            elementFrom_ = tagFrom_;
            enterBody(true);
        } else {
            inPlace_ = false;
            builder_.resize(0);
            builder_.append(startTag_);
            // The builder holds the start tag already, so copying resumes with the byte after its
            // ">".
            copyFrom_ = i + 1;
            enterBody(true);
        }
        break;
    }
    startTag_.resize(0);
    return i + 1;
}

// Also runs for skipped elements, which merely return to text. The view passed to emit_ holds only
// during the call: the builder is emptied right after it, and an in-place view points into the
// caller's chunk.
void XmltvByteParser::elementEnds(const char *d, qsizetype i)
{
    state_ = State::text;
    if (!capture_)
        return;
    capture_ = false;
    if (inPlace_) {
        inPlace_ = false;
        const QByteArrayView element(d + elementFrom_, i + 1 - elementFrom_);
        // An element of exactly kXmltvElementLimit bytes still passes; a larger one is dropped
        // silently.
        if (element.size() <= kXmltvElementLimit)
            emit_(tag_, element);
        return;
    }
    builder_.append(d + copyFrom_, i + 1 - copyFrom_);
    if (builder_.size() <= kXmltvElementLimit)
        emit_(tag_, builder_);
    // The builder keeps its memory for the next element unless it has grown past 4 * 65536 =
    // 262144 bytes, so one huge element doesn't hold that much for the rest of the file.
    if (builder_.capacity() > 4 * 65536)
        builder_ = QByteArray();
    else
        builder_.resize(0);
}

// Looks for the element's own end tag and ignores look-alikes in comments, CDATA sections and
// processing instructions. Nesting isn't counted: the first end tag with the element's name closes
// it.
qsizetype XmltvByteParser::stepBody(const char *d, qsizetype i, qsizetype n)
{
    while (i < n) {
        const char b = d[i];
        switch (body_) {
        case Body::text: {
            const char *lt = static_cast<const char *>(std::memchr(d + i, '<', size_t(n - i)));
            if (!lt)
                return n;
            body_ = Body::afterLt;
            i = lt - d + 1;
            continue;
        }
        case Body::afterLt:
            switch (openAfterLt(b)) {
            case Opened::markup: body_ = Body::markupStart; break;
            case Opened::processingInstruction: body_ = Body::processingInstruction; break;
            case Opened::endTag: body_ = Body::endTagName; break;
            case Opened::none:
                if (b != '<')
                    body_ = Body::text;
                break;
            }
            ++i;
            continue;
        case Body::markupStart: i = stepMarkupStart(uchar(b), i, true); continue;
        case Body::comment:
        case Body::cdata:
        case Body::processingInstruction:
            if (closes(b, body_ == Body::comment ? '-' : body_ == Body::cdata ? ']' : '?'))
                body_ = Body::text;
            ++i;
            continue;
        case Body::endTagName:
            // Compares a byte per pass, so a name split between chunks still matches. On a
            // mismatch the byte is left for the text state, as it may be the "<" of the next tag.
            if (matched_ < tagName_.size()) {
                if (b == tagName_[matched_]) {
                    ++matched_;
                    ++i;
                } else {
                    body_ = Body::text;
                }
                continue;
            }
            [[fallthrough]];
        case Body::endTagSpace:
            // The whole name has matched and blanks may follow it. Another byte, like the s of
            // "channels", means a longer name, so the search resumes.
            if (text::isXmlJsonSpace(b)) {
                body_ = Body::endTagSpace;
                ++i;
                continue;
            }
            if (b == '>') {
                elementEnds(d, i);
                return i + 1;
            }
            body_ = Body::text;
            continue;
        }
    }
    return n;
}

} // namespace torvel
