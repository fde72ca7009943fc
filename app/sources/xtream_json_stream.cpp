/*
 * Cuts a JSON array that arrives in chunks into its elements, so that a long list is decoded one
 * element at a time. JsonArraySplitter is a byte-level state machine: feed takes chunks, finish
 * marks the end of input, and complete elements wait in out_ while an error is kept in failure_.
 * splitJsonArray drives it over a stream and hands out elements completed before an error ahead of
 * that error. peekFirstContentByte looks at the start of a stream and gives back a stream that
 * still contains that byte. jsonItems and compareNumericKeys put lists sent as objects into order.
 */
#include "sources/xtream_json_stream.h"

#include "frame/text_scan.h"

#include <QString>

#include <algorithm>
#include <utility>

namespace torvel {

namespace {

const unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};

// True when `bytes` are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        unsigned int cp;
        // C0 and C1 are left out because they could only start overlong forms. Every two-byte
        // value is therefore at least 0x80 and needs no check below.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and all its followers must be there: a C3 as the last byte has 1 byte
        // left, needs 2, and fails.
        if (end - p <= extra)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return false;
            // Each follower adds six bits. E2 82 AC goes 0x02, then 0x82, then 0x20AC.
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        p += extra + 1;
    }
    return true;
}

Json decodeElement(const QByteArray &bytes)
{
    // Callers get one error type for an undecodable element, whichever layer of the decoder
    // reported it.
    try {
        return parseJsonLenientUtf8(bytes);
    } catch (const JsonDecodeError &e) {
        throw XtreamFormatError(QString::fromUtf8(e.what()));
    } catch (const Json::exception &) {
        throw XtreamFormatError(QStringLiteral("undecodable JSON"));
    }
}

// Continues a stream that was read up to the chunk `it` stands on. `head` holds what is still
// wanted of that chunk, so the iterator moves on before the next read. Taking `input` by value
// keeps the source alive in this coroutine for as long as `it` is used.
ByteStream continueStream(QByteArray head, ByteStream input, ByteStream::iterator it)
{
    co_yield head;
    head = QByteArray();
    co_await ++it;
    while (it != input.end()) {
        QByteArray chunk = *it;
        co_yield chunk;
        co_await ++it;
    }
}

// Splits a key into sign and digits without leading zeros, so "-007" gives negative and "7". One
// digit stays, so that zero is "0" and not empty.
std::string_view trimSign(std::string_view s, bool &negative)
{
    negative = false;
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    while (s.size() > 1 && s.front() == '0')
        s.remove_prefix(1);
    return s;
}

bool isNumericKey(std::string_view s)
{
    // A sign alone is not a number, which the empty test after this catches.
    if (!s.empty() && (s.front() == '+' || s.front() == '-'))
        s.remove_prefix(1);
    if (s.empty())
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// ---------------------------------------------------------------------------

JsonNotArray JsonNotArray::emptyStream()
{
    JsonNotArray e;
    e.empty_ = true;
    e.what_ = "JsonNotArray(empty)";
    return e;
}

JsonNotArray JsonNotArray::tooLargeValue()
{
    JsonNotArray e;
    e.tooLarge_ = true;
    e.what_ = "JsonNotArray(tooLarge)";
    return e;
}

JsonNotArray::JsonNotArray(Json value) : value_(std::move(value))
{
    // The text is built now because what() is noexcept and returns a pointer into it. The replace
    // handler keeps dump from throwing on bytes that are not UTF-8.
    what_ = "JsonNotArray(" + value_->dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
}

QString JsonNotArray::toString() const { return QString::fromStdString(what_); }

const char *JsonNotArray::what() const noexcept { return what_.c_str(); }

Json parseJsonLenientUtf8(QByteArrayView bytes)
{
    // Well-formed input goes to the decoder unchanged. Anything else takes a round trip through
    // QString, which puts U+FFFD in place of malformed bytes, so one bad byte in a title does not
    // lose the whole element.
    if (isValidUtf8(bytes))
        return jsonDecodeText(bytes.toByteArray());
    return jsonDecodeText(QString::fromUtf8(bytes).toUtf8());
}

// ---------------------------------------------------------------------------
// JsonArraySplitter

void JsonArraySplitter::feed(QByteArrayView chunk)
{
    if (finished_)
        return;
    const char *p = chunk.data();
    const qsizetype n = chunk.size();
    qsizetype i = 0;
    // A byte order mark may be split over chunks, so matched bytes are held in bom_ until all
    // three have come or one differs. The index stays below 3 because the third match clears bom_
    // and ends this phase.
    while (startPhase_ && i < n) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c == kBom[bom_.size()]) {
            bom_.append(p[i]);
            ++i;
            if (bom_.size() == 3) {
                bom_.clear();
                startPhase_ = false;
            }
        } else {
            startPhase_ = false;
            // The bytes were no mark after all, so they are content and must be handled before the
            // rest of the chunk to keep the order.
            const QByteArray held = std::exchange(bom_, QByteArray());
            if (!held.isEmpty())
                handle(held.constData(), held.size());
        }
    }
    if (i < n)
        handle(p + i, n - i);
}

// Ends the splitter with an error and frees the partial buffers. out_ is left alone, so elements
// completed earlier can still be taken.
void JsonArraySplitter::fail(std::exception_ptr e)
{
    finished_ = true;
    failure_ = std::move(e);
    element_ = QByteArray();
    nonArray_ = QByteArray();
}

void JsonArraySplitter::emitElement()
{
    // Happens when a comma follows nothing but white space, as in "[1,,2]" or "[,1]".
    if (element_.isEmpty()) {
        fail(std::make_exception_ptr(XtreamFormatError(QStringLiteral("empty JSON array element"))));
        return;
    }
    out_.push_back(std::exchange(element_, QByteArray()));
}

// Advances through the phases before, array and closed, or from before to notArray. All state
// lives in members, so a chunk may end at any byte, even inside a string or after a backslash.
// depth_ counts open brackets and braces, with the outer array as 1; a comma or closing bracket at
// depth 1 therefore ends an element, and deeper ones belong to it.
void JsonArraySplitter::handle(const char *data, qsizetype n)
{
    static const auto tooLong = [] {
        return std::make_exception_ptr(
            XtreamFormatError(QStringLiteral("JSON array element exceeds kMaxElementBytes")));
    };
    qsizetype i = 0;
    while (i < n && !finished_) {
        switch (phase_) {
        case Phase::before: {
            const auto c = static_cast<unsigned char>(data[i]);
            if (text::isXmlJsonSpace(c)) {
                ++i;
            } else if (c == '[') {
                phase_ = Phase::array;
                depth_ = 1;
                ++i;
            } else {
                // The byte is not consumed, so the notArray phase stores it as the first byte of
                // the value.
                phase_ = Phase::notArray;
            }
            break;
        }
        case Phase::notArray: {
            const qsizetype take = n - i;
            // Something other than an array is collected whole for finish() to decode, so its size
            // is checked before the append.
            if (nonArray_.size() + take > kMaxNonArrayBytes) {
                fail(std::make_exception_ptr(JsonNotArray::tooLargeValue()));
                return;
            }
            nonArray_.append(data + i, take);
            i = n;
            break;
        }
        case Phase::closed: {
            if (!text::isXmlJsonSpace(static_cast<unsigned char>(data[i]))) {
                fail(std::make_exception_ptr(XtreamFormatError(QStringLiteral("non-whitespace after JSON array"))));
                return;
            }
            ++i;
            break;
        }
        case Phase::array: {
            if (inString_) {
                // Copy the run up to the next quote or backslash in one go.
                qsizetype j = i;
                if (escape_) {
                    escape_ = false;
                    ++j;
                } else {
                    // Comparing single bytes is enough: in UTF-8 each byte of a multi-byte
                    // character is 0x80 or above, so none can look like a quote or backslash.
                    while (j < n && data[j] != '"' && data[j] != '\\')
                        ++j;
                    if (j < n) {
                        if (data[j] == '"')
                            inString_ = false;
                        else
                            escape_ = true;
                        ++j;
                    }
                }
                if (element_.size() + (j - i) > kMaxElementBytes) {
                    fail(tooLong());
                    return;
                }
                element_.append(data + i, j - i);
                i = j;
                break;
            }
            const char c = data[i++];
            bool append = true;
            switch (c) {
            // White space in front of an element is dropped, which lets an empty element_ mean
            // that nothing has come yet. Once an element has begun it is kept.
            case 9:
            case 10:
            case 13:
            case 32: append = !element_.isEmpty(); break;
            case '"': inString_ = true; break;
            // [{"a":1,"b":2},3] is cut only at the second comma: the first one lies at depth 2 and
            // is copied into the element.
            case ',':
                if (depth_ == 1) {
                    emitElement();
                    append = false;
                }
                break;
            case '[':
            case '{': ++depth_; break;
            case ']':
                if (depth_ == 1) {
                    // Nothing to emit is fine here, so "[]" gives no elements and a comma before
                    // the closing bracket is tolerated.
                    if (!element_.isEmpty())
                        emitElement();
                    if (!finished_)
                        phase_ = Phase::closed;
                    append = false;
                } else {
                    --depth_;
                }
                break;
            case '}':
                // At depth 1 only the array itself is open, so there is no brace to close.
                if (depth_ <= 1) {
                    fail(std::make_exception_ptr(XtreamFormatError(QStringLiteral("unbalanced } in JSON array"))));
                    return;
                }
                --depth_;
                break;
            default: break;
            }
            if (append && !finished_) {
                // Tested before one byte is added, so an element may be exactly kMaxElementBytes
                // long.
                if (element_.size() >= kMaxElementBytes) {
                    fail(tooLong());
                    return;
                }
                element_.append(c);
            }
            break;
        }
        }
    }
}

// Marks the end of input and settles what the current phase means; only here can a cut-off array
// be told from one still arriving. Each path leaves finished_ set, with or without a failure, and
// a second call does nothing.
void JsonArraySplitter::finish()
{
    if (finished_)
        return;
    // The input ended inside a possible byte order mark, so the held bytes are content and go
    // through handle like the rest.
    if (startPhase_) {
        startPhase_ = false;
        const QByteArray held = std::exchange(bom_, QByteArray());
        if (!held.isEmpty())
            handle(held.constData(), held.size());
        if (finished_)
            return;
    }
    switch (phase_) {
    case Phase::before: fail(std::make_exception_ptr(JsonNotArray::emptyStream())); return;
    case Phase::notArray: {
        const QString text = QString::fromUtf8(nonArray_);
        // The before phase skips only JSON white space; other blanks, such as a no-break space,
        // arrive here and still count as an empty stream.
        if (text.trimmed().isEmpty()) {
            fail(std::make_exception_ptr(JsonNotArray::emptyStream()));
            return;
        }
        // A body such as {"error":1} is decoded and travels inside the JsonNotArray, so the caller
        // can look at it. If decoding throws, that error becomes the failure instead.
        try {
            fail(std::make_exception_ptr(JsonNotArray(decodeElement(nonArray_))));
        } catch (...) {
            fail(std::current_exception());
        }
        return;
    }
    case Phase::array: fail(std::make_exception_ptr(XtreamFormatError(QStringLiteral("truncated JSON array")))); return;
    case Phase::closed: finished_ = true; return;
    }
}

// Call only while hasElement() is true; front() on an empty queue is undefined.
QByteArray JsonArraySplitter::takeElement()
{
    QByteArray e = std::move(out_.front());
    out_.pop_front();
    return e;
}

QCoro::AsyncGenerator<Json> splitJsonArray(ByteStream input)
{
    // The order inside the loop matters: feed or finish, then hand out what is ready, then report
    // a failure. Checking the failure first would lose good elements that came in the same chunk.
    JsonArraySplitter splitter;
    auto it = co_await input.begin();
    for (;;) {
        if (it == input.end())
            splitter.finish();
        else
            splitter.feed(*it);
        while (splitter.hasElement()) {
            Json value;
            try {
                value = decodeElement(splitter.takeElement());
            } catch (...) {
                // A coroutine's parameters live until the generator is destroyed. Moving the input
                // into a local releases the source as soon as the exception leaves this block.
                ByteStream dropped = std::move(input);
                throw;
            }
            co_yield value;
        }
        if (auto failure = splitter.failure()) {
            ByteStream dropped = std::move(input);
            std::rethrow_exception(failure);
        }
        // Without a failure, only finish() sets this, so a good array ends here after the input
        // has been read to its end and nothing but white space followed the closing bracket.
        if (splitter.finished())
            co_return;
        co_await ++it;
    }
}

// Skips a byte order mark and leading white space, then returns the first other byte together with
// a stream that starts at that byte. The skipped bytes are not replayed. Input with no content
// gives no byte and an empty stream.
QCoro::Task<PeekedBytes> peekFirstContentByte(ByteStream input)
{
    QByteArray held;
    bool start = true;
    auto it = co_await input.begin();
    while (it != input.end()) {
        const QByteArray chunk = *it;
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            const auto c = static_cast<unsigned char>(chunk[i]);
            if (start) {
                if (c == kBom[held.size()]) {
                    held.append(chunk[i]);
                    if (held.size() == 3) {
                        held.clear();
                        start = false;
                    }
                    continue;
                }
                start = false;
                // An incomplete mark is content, so its first byte is the answer and all held
                // bytes go back in front. EF followed by "[" gives EF, and the stream starts with
                // EF "[".
                if (!held.isEmpty()) {
                    const char first = held[0];
                    co_return PeekedBytes{first, continueStream(held + chunk.mid(i), std::move(input), it)};
                }
            }
            if (text::isXmlJsonSpace(c))
                continue;
            co_return PeekedBytes{chunk[i], continueStream(chunk.mid(i), std::move(input), it)};
        }
        co_await ++it;
    }
    // The input ended within a possible mark, so nothing is left to continue and the held bytes
    // form the whole stream.
    if (!held.isEmpty())
        co_return PeekedBytes{held[0], byteStreamOf({held})};
    co_return PeekedBytes{std::nullopt, byteStreamOf({})};
}

ByteStream byteStreamOf(std::vector<QByteArray> chunks)
{
    for (auto &chunk : chunks)
        co_yield chunk;
}

// ---------------------------------------------------------------------------

int compareNumericKeys(std::string_view a, std::string_view b)
{
    // Compares as text, so keys of any length work without overflow. With leading zeros gone the
    // longer number is larger, and equal lengths compare digit by digit. For two negatives the
    // result is turned round: "-12" against "-5" gives 1 by length, so -1.
    bool negA = false, negB = false;
    const std::string_view da = trimSign(a, negA);
    const std::string_view db = trimSign(b, negB);
    if (negA != negB)
        return negA ? -1 : 1;
    int result = 0;
    if (da.size() != db.size())
        result = da.size() < db.size() ? -1 : 1;
    else
        result = da.compare(db) < 0 ? -1 : (da.compare(db) > 0 ? 1 : 0);
    return negA ? -result : result;
}

int compareNumericKeys(const QString &a, const QString &b)
{
    // Named variables, because the views below point into them.
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return compareNumericKeys(std::string_view(ua.constData(), size_t(ua.size())),
                              std::string_view(ub.constData(), size_t(ub.size())));
}

// Takes the value by copy or move, so its elements can be moved out. An object whose keys are all
// numeric is treated as a list and sorted: {"10":a,"2":b,"1":c} gives c, b, a. One other key is
// enough to keep the object's own order. Null, texts and numbers give no items.
std::vector<Json> jsonItems(Json value)
{
    std::vector<Json> out;
    if (value.is_array()) {
        auto &array = value.get_ref<Json::array_t &>();
        out.assign(std::make_move_iterator(array.begin()), std::make_move_iterator(array.end()));
        return out;
    }
    if (!value.is_object())
        return out;
    auto &object = value.get_ref<JsonObject &>();
    out.reserve(object.size());
    const bool numeric =
        std::all_of(object.begin(), object.end(), [](const auto &kv) { return isNumericKey(kv.first); });
    if (!numeric) {
        for (auto &kv : object)
            out.push_back(std::move(kv.second));
        return out;
    }
    // Pointers are sorted instead of values, so each value is moved just once, in the loop that
    // fills the result.
    std::vector<JsonObject::value_type *> entries;
    entries.reserve(object.size());
    for (auto &kv : object)
        entries.push_back(&kv);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto *x, const auto *y) { return compareNumericKeys(x->first, y->first) < 0; });
    for (auto *kv : entries)
        out.push_back(std::move(kv->second));
    return out;
}

} // namespace torvel
