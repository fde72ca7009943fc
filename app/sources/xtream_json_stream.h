#pragma once

// Streamed reading of Xtream list replies. A list reply can hold hundreds of
// thousands of rows; it is never held as one document. Bytes arrive as a
// stream of chunks (a QCoro::AsyncGenerator<QByteArray>, pulled one chunk at
// a time, so a consumer that stops pulling stops the download);
// JsonArraySplitter cuts the bytes of a top-level JSON array into element
// texts, and splitJsonArray turns a chunk stream into a stream of decoded
// elements.
//
// Limits: one array element may hold at most kMaxElementBytes bytes; a
// top-level value that is not an array at most kMaxNonArrayBytes.

#include "frame/json.h"
#include "sources/xtream_format_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QString>

#include <deque>
#include <exception>
#include <optional>
#include <vector>

namespace torvel {

using ByteStream = QCoro::AsyncGenerator<QByteArray>;

inline constexpr qsizetype kMaxElementBytes = 16 * 1024 * 1024;
inline constexpr qsizetype kMaxNonArrayBytes = 1024 * 1024;

// The stream did not hold an array: it was empty, its non-array content was
// longer than kMaxNonArrayBytes, or it held this other value.
class JsonNotArray : public std::exception {
public:
    static JsonNotArray emptyStream();
    static JsonNotArray tooLargeValue();
    explicit JsonNotArray(Json value);

    const std::optional<Json> &value() const { return value_; }
    bool empty() const { return empty_; }
    bool tooLarge() const { return tooLarge_; }

    // "JsonNotArray(empty)", "JsonNotArray(tooLarge)" or "JsonNotArray(<value>)".
    QString toString() const;
    const char *what() const noexcept override;

private:
    JsonNotArray() = default;
    std::optional<Json> value_;
    bool empty_ = false;
    bool tooLarge_ = false;
    std::string what_;
};

// Decodes bytes as UTF-8 with malformed sequences replaced by U+FFFD and
// parses them as JSON as jsonDecodeText does. Throws JsonDecodeError for
// malformed input.
Json parseJsonLenientUtf8(QByteArrayView bytes);

// The byte-level splitter of one stream. Feed it chunks in order, then call
// finish(); complete elements wait in its output until taken. After its first
// failure it handles nothing more: the failure waits behind the elements that
// came before it.
class JsonArraySplitter {
public:
    void feed(QByteArrayView chunk);
    void finish();

    bool hasElement() const { return !out_.empty(); }
    // The oldest complete element's bytes (UTF-8, not yet decoded).
    QByteArray takeElement();
    // The failure, once every element before it has been taken.
    std::exception_ptr failure() const { return out_.empty() ? failure_ : nullptr; }
    bool finished() const { return finished_; }

private:
    enum class Phase { before, array, closed, notArray };
    void handle(const char *data, qsizetype n);
    void fail(std::exception_ptr e);
    void emitElement();

    bool startPhase_ = true;
    QByteArray bom_;
    Phase phase_ = Phase::before;
    int depth_ = 0;
    bool inString_ = false;
    bool escape_ = false;
    bool finished_ = false;
    QByteArray element_;
    QByteArray nonArray_;
    std::deque<QByteArray> out_;
    std::exception_ptr failure_;
};

// The decoded elements of the JSON array a chunk stream holds, in order.
// Elements are decoded only when they are pulled; the input is pulled only
// when the splitter's output is empty. Fails with XtreamFormatError ("empty
// JSON array element", "truncated JSON array", "non-whitespace after JSON
// array", "JSON array element exceeds kMaxElementBytes", a syntax error of an
// element) or JsonNotArray; a failure of the input passes through.
// Destroying the generator destroys the input.
QCoro::AsyncGenerator<Json> splitJsonArray(ByteStream input);

// The first byte that is not a blank (9, 10, 13, 32) after an optional UTF-8
// byte order mark, and a stream that yields the input from that byte on.
struct PeekedBytes {
    std::optional<char> first;
    ByteStream rest;
};
QCoro::Task<PeekedBytes> peekFirstContentByte(ByteStream input);

// A list copy of a list; a map's values, in the numeric order of their keys
// when every key is a decimal integer text, else in the map's own order; an
// empty list for anything else. The items are moved out of the value.
std::vector<Json> jsonItems(Json value);

// Compares two decimal integer texts (optional "+" or "-", any length) by
// their values: negative, zero or positive like a three-way comparison.
int compareNumericKeys(const QString &a, const QString &b);
int compareNumericKeys(std::string_view a, std::string_view b);

// A stream over fixed chunks, for callers that already hold the bytes.
ByteStream byteStreamOf(std::vector<QByteArray> chunks);

} // namespace torvel
