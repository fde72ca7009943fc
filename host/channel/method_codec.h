#pragma once
// The standard method codec of the method channels between torvel_player and
// the application module. Free of Qt: both deliverables link this one copy.
//
// A value is one type byte followed by its data, little endian:
//   0 null, 1 true, 2 false, 3 int32 (4 bytes), 4 int64 (8 bytes),
//   6 float64 (aligned to 8, 8 bytes), 7 text (size, UTF-8 bytes),
//   8 bytes (size, bytes), 9 int32 list (size, aligned to 4),
//   10 int64 list (size, aligned to 8), 11 float64 list (size, aligned to 8),
//   12 list (size, values), 13 map (size, key and value pairs),
//   14 float32 list (size, aligned to 4).
// A size below 254 is one byte; up to 65,535 it is 254 and two bytes; above,
// 255 and four bytes. Alignment counts from the start of the message.
// A call is the method name (a text value) followed by its one argument
// value. A reply is 0 and the result value (success); or 1, the code (text),
// the message (text or null) and the details value (error); or no bytes at
// all (not implemented).

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace torvel::channel {

struct Value;
using ValueList = std::vector<Value>;
using ValueMap = std::vector<std::pair<Value, Value>>;
using Bytes = std::vector<std::uint8_t>;

struct Value {
    using Data = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string, Bytes,
                              std::vector<std::int32_t>, std::vector<std::int64_t>, std::vector<double>,
                              std::vector<float>, ValueList, ValueMap>;
    Data data;

    Value() = default;
    Value(bool v) : data(v) {}
    Value(std::int32_t v) : data(v) {}
    Value(std::int64_t v) : data(v) {}
    Value(double v) : data(v) {}
    Value(const char *v) : data(std::string(v)) {}
    Value(std::string v) : data(std::move(v)) {}
    Value(Bytes v) : data(std::move(v)) {}
    Value(std::vector<std::int32_t> v) : data(std::move(v)) {}
    Value(std::vector<std::int64_t> v) : data(std::move(v)) {}
    Value(std::vector<double> v) : data(std::move(v)) {}
    Value(std::vector<float> v) : data(std::move(v)) {}
    Value(ValueList v) : data(std::move(v)) {}
    Value(ValueMap v) : data(std::move(v)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(data); }
    template <typename T>
    const T *get() const
    {
        return std::get_if<T>(&data);
    }
    // The value under a text key of a map; null for any other value or key.
    const Value *find(std::string_view key) const;

    friend bool operator==(const Value &, const Value &) = default;
};

struct MethodCall {
    std::string method;
    Value arguments;
    friend bool operator==(const MethodCall &, const MethodCall &) = default;
};

struct MethodReply {
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::notImplemented;
    Value result;          // success
    std::string errorCode; // error
    Value errorMessage;    // error: a text or null
    Value errorDetails;    // error

    static MethodReply success(Value v) { return {Kind::success, std::move(v), {}, {}, {}}; }
    static MethodReply error(std::string code, Value message, Value details = {})
    {
        return {Kind::error, {}, std::move(code), std::move(message), std::move(details)};
    }
    static MethodReply notImplemented() { return {}; }
    friend bool operator==(const MethodReply &, const MethodReply &) = default;
};

// Thrown for bytes that are not a well-formed message: cut short, an unknown
// type byte, a size past the end, nesting deeper than 64, trailing bytes.
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Bytes encodeValue(const Value &value);
Value decodeValue(std::span<const std::uint8_t> bytes);
Bytes encodeCall(const MethodCall &call);
MethodCall decodeCall(std::span<const std::uint8_t> bytes);
Bytes encodeReply(const MethodReply &reply);
MethodReply decodeReply(std::span<const std::uint8_t> bytes);

} // namespace torvel::channel
