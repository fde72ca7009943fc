/*
 * Turns method calls, their replies and loose values into bytes and back. Writer appends one
 * tagged value after another to a growing buffer, and Reader walks such a buffer with a cursor,
 * taking the same steps in the same order, so a change to one side needs the same change to the
 * other. The encode functions each fill a fresh Writer and move its buffer out. The decode
 * functions run a Reader over the caller's bytes, throw CodecError on malformed input and refuse
 * bytes left over at the end.
 */
#include "channel/method_codec.h"

#include <cstring>
#include <type_traits>

namespace torvel::channel {

namespace {

// The byte written before each value; both sides must agree on these numbers. There is no 5, so a
// message holding that tag ends in the default branch of Reader::value and throws.
enum Tag : std::uint8_t {
    tagNull = 0,
    tagTrue = 1,
    tagFalse = 2,
    tagInt32 = 3,
    tagInt64 = 4,
    tagFloat64 = 6,
    tagText = 7,
    tagBytes = 8,
    tagInt32List = 9,
    tagInt64List = 10,
    tagFloat64List = 11,
    tagList = 12,
    tagMap = 13,
    tagFloat32List = 14,
};

// Bounds the recursion of Reader::value, so that a short message of lists within lists cannot
// exhaust the stack. The outermost value has depth 0, so depth 64 still decodes and 65 throws.
constexpr int maxDepth = 64;

class Writer {
public:
    Bytes out;

    void byte(std::uint8_t b) { out.push_back(b); }
    template <typename T>
    void scalar(T v)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        std::uint8_t raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof(T));
        out.insert(out.end(), raw, raw + sizeof(T)); // this system is little endian
    }
    // Writes a length in one, three or five bytes; 254 and 255 are markers, not lengths. So 253 is
    // the single byte 253, while 300 becomes 254, 44, 1 (300 = 1 * 256 + 44).
    void size(std::size_t n)
    {
        if (n < 254) {
            byte(static_cast<std::uint8_t>(n));
        } else if (n <= 0xFFFF) {
            byte(254);
            scalar(static_cast<std::uint16_t>(n));
        } else {
            byte(255);
            scalar(static_cast<std::uint32_t>(n));
        }
    }
    // Pads with zeros up to a multiple of `a`, counted from the start of the whole message and not
    // of the value. A double at the start of a message has its tag at 0, zeros at 1 to 7 and its
    // bits from 8.
    void align(std::size_t a)
    {
        while (out.size() % a != 0)
            byte(0);
    }
    template <typename T>
    void list(std::uint8_t tag, const std::vector<T> &items)
    {
        byte(tag);
        size(items.size());
        // The padding comes after the length and is written even for an empty list, since the
        // reader skips it before it looks at the items.
        align(sizeof(T));
        for (const T &v : items)
            scalar(v);
    }
    void text(const std::string &s)
    {
        byte(tagText);
        size(s.size());
        out.insert(out.end(), s.begin(), s.end());
    }

    void value(const Value &v)
    {
        std::visit(
            [this](const auto &x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    byte(tagNull);
                } else if constexpr (std::is_same_v<T, bool>) {
                    byte(x ? tagTrue : tagFalse);
                } else if constexpr (std::is_same_v<T, std::int32_t>) {
                    byte(tagInt32);
                    scalar(x);
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    // Unlike a double, a single 64-bit integer follows its tag without padding.
                    byte(tagInt64);
                    scalar(x);
                } else if constexpr (std::is_same_v<T, double>) {
                    byte(tagFloat64);
                    align(8);
                    scalar(x);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    text(x);
                } else if constexpr (std::is_same_v<T, Bytes>) {
                    byte(tagBytes);
                    size(x.size());
                    out.insert(out.end(), x.begin(), x.end());
                } else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>) {
                    list(tagInt32List, x);
                } else if constexpr (std::is_same_v<T, std::vector<std::int64_t>>) {
                    list(tagInt64List, x);
                } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                    list(tagFloat64List, x);
                } else if constexpr (std::is_same_v<T, std::vector<float>>) {
                    list(tagFloat32List, x);
                } else if constexpr (std::is_same_v<T, ValueList>) {
                    byte(tagList);
                    size(x.size());
                    for (const Value &item : x)
                        value(item);
                } else {
                    // Makes a type newly added to the variant fail to compile here instead of
                    // being written as a map.
                    static_assert(std::is_same_v<T, ValueMap>);
                    byte(tagMap);
                    size(x.size());
                    for (const auto &[key, item] : x) {
                        value(key);
                        value(item);
                    }
                }
            },
            v.data);
    }
};

// Reads from bytes it does not own: the buffer must outlive the reader, but the values it returns
// are copies. `pos_` never passes the end, because reads are checked before they advance it.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool atEnd() const { return pos_ == bytes_.size(); }
    void expectEnd() const
    {
        if (!atEnd())
            throw CodecError("bytes left after the message");
    }
    std::size_t remaining() const { return bytes_.size() - pos_; }

    std::uint8_t byte()
    {
        need(1);
        return bytes_[pos_++];
    }
    template <typename T>
    T scalar()
    {
        need(sizeof(T));
        T v;
        std::memcpy(&v, bytes_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }
    std::size_t size()
    {
        const std::uint8_t first = byte();
        if (first < 254)
            return first;
        if (first == 254)
            return scalar<std::uint16_t>();
        return scalar<std::uint32_t>();
    }
    void align(std::size_t a)
    {
        // The outer remainder turns a full step into none: at position 9 with `a` 8 the pad is 7,
        // at position 16 it is 0 and not 8.
        const std::size_t pad = (a - pos_ % a) % a;
        need(pad);
        pos_ += pad;
    }
    template <typename T>
    std::vector<T> list()
    {
        const std::size_t n = size();
        align(sizeof(T));
        // Checked before the vector is allocated, so a false length cannot ask for more memory
        // than the message could fill. Dividing avoids the overflow that n * sizeof(T) might have.
        if (n > remaining() / sizeof(T))
            throw CodecError("a list runs past the end");
        std::vector<T> items(n);
        // An empty vector may have a null data pointer, which memcpy must not be given.
        if (n)
            std::memcpy(items.data(), bytes_.data() + pos_, n * sizeof(T));
        pos_ += n * sizeof(T);
        return items;
    }
    std::string rawText()
    {
        const std::size_t n = size();
        need(n);
        std::string s(reinterpret_cast<const char *>(bytes_.data() + pos_), n);
        pos_ += n;
        return s;
    }

    Value value(int depth = 0)
    {
        if (depth > maxDepth)
            throw CodecError("values nested too deeply");
        const std::uint8_t tag = byte();
        switch (tag) {
        case tagNull: return {};
        case tagTrue: return Value(true);
        case tagFalse: return Value(false);
        case tagInt32: return Value(scalar<std::int32_t>());
        case tagInt64: return Value(scalar<std::int64_t>());
        case tagFloat64: align(8); return Value(scalar<double>());
        case tagText: return Value(rawText());
        case tagBytes: {
            std::string s = rawText();
            return Value(Bytes(s.begin(), s.end()));
        }
        case tagInt32List: return Value(list<std::int32_t>());
        case tagInt64List: return Value(list<std::int64_t>());
        case tagFloat64List: return Value(list<double>());
        case tagFloat32List: return Value(list<float>());
        case tagList: {
            const std::size_t n = size();
            if (n > remaining()) // every value takes at least one byte
                throw CodecError("a list runs past the end");
            ValueList items;
            items.reserve(n);
            for (std::size_t i = 0; i < n; ++i)
                items.push_back(value(depth + 1));
            return Value(std::move(items));
        }
        case tagMap: {
            const std::size_t n = size();
            // An entry is a key and a value of at least one byte each, so five bytes left can hold
            // two entries at most.
            if (n > remaining() / 2)
                throw CodecError("a map runs past the end");
            ValueMap items;
            items.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                // Key and item are read in separate statements because the evaluation order of
                // function arguments is not fixed, and the key comes first in the bytes.
                Value key = value(depth + 1);
                Value item = value(depth + 1);
                items.emplace_back(std::move(key), std::move(item));
            }
            return Value(std::move(items));
        }
        default: throw CodecError("unknown value type " + std::to_string(tag));
        }
    }

private:
    void need(std::size_t n) const
    {
        // Compares with what is left instead of adding to `pos_`, which a huge `n` could overflow.
        if (n > remaining())
            throw CodecError("the message ends too early");
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

} // namespace

// Searches in order and returns the first entry whose key is this text; keys of other types are
// passed over. Null means no such key or not a map. The pointer leads into this value, so it lasts
// only while the map is unchanged.
const Value *Value::find(std::string_view key) const
{
    const auto *map = get<ValueMap>();
    if (!map)
        return nullptr;
    for (const auto &[k, v] : *map) {
        if (const auto *text = k.get<std::string>(); text && *text == key)
            return &v;
    }
    return nullptr;
}

Bytes encodeValue(const Value &value)
{
    Writer w;
    w.value(value);
    // A member is not moved implicitly on return; without std::move the buffer would be copied.
    return std::move(w.out);
}

Value decodeValue(std::span<const std::uint8_t> bytes)
{
    Reader r(bytes);
    Value v = r.value();
    r.expectEnd();
    return v;
}

Bytes encodeCall(const MethodCall &call)
{
    Writer w;
    w.text(call.method);
    w.value(call.arguments);
    return std::move(w.out);
}

MethodCall decodeCall(std::span<const std::uint8_t> bytes)
{
    Reader r(bytes);
    Value method = r.value();
    const auto *name = method.get<std::string>();
    if (!name)
        throw CodecError("a call begins with its method name");
    // Braces evaluate from left to right, so the name is copied before the arguments are read.
    // `name` points into `method`, which has to stay alive until then.
    MethodCall call{*name, r.value()};
    r.expectEnd();
    return call;
}

Bytes encodeReply(const MethodReply &reply)
{
    Writer w;
    switch (reply.kind) {
    case MethodReply::Kind::success:
        w.byte(0);
        w.value(reply.result);
        break;
    case MethodReply::Kind::error:
        w.byte(1);
        w.text(reply.errorCode);
        w.value(reply.errorMessage);
        w.value(reply.errorDetails);
        break;
    // Leaves the buffer empty, which decodeReply takes as not implemented; the other kinds write
    // at least their kind byte.
    case MethodReply::Kind::notImplemented: break;
    }
    return std::move(w.out);
}

MethodReply decodeReply(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return MethodReply::notImplemented();
    Reader r(bytes);
    const std::uint8_t kind = r.byte();
    MethodReply reply;
    if (kind == 0) {
        reply = MethodReply::success(r.value());
    } else if (kind == 1) {
        Value code = r.value();
        Value message = r.value();
        Value details = r.value();
        // Points into `code`, which is therefore not moved from, unlike the message and the
        // details.
        const auto *codeText = code.get<std::string>();
        if (!codeText || !(message.isNull() || message.get<std::string>()))
            throw CodecError("an error reply needs a text code and a text or null message");
        reply = MethodReply::error(*codeText, std::move(message), std::move(details));
    } else {
        throw CodecError("unknown reply kind " + std::to_string(kind));
    }
    r.expectEnd();
    return reply;
}

} // namespace torvel::channel
