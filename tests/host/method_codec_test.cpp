/*
 * Checks the binary form of channel values, calls and replies against hand-written bytes in both
 * directions, then feeds the decoders cut, malformed and random input. One table of values with
 * their bytes serves both the round trip and the test that cuts messages short. The numbers in it
 * are little-endian. Bad input must surface as CodecError, and the random test lets any other
 * exception escape and fail it.
 */
#include "channel/method_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace method_codec_tests {

using namespace torvel::channel;

// Reads two digits at every third position, so exactly one separator must stand between bytes: "07
// 0c " gives the two bytes 0x07 and 0x0c.
Bytes hex(const std::string &text)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 3)
        out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes ascii(const std::string &text) { return Bytes(text.begin(), text.end()); }

struct ValueCase {
    const char *name;
    Value value;
    Bytes bytes;
};

// Each case is one complete message, so offsets and padding in its bytes count from the first byte
// of the row.
std::vector<ValueCase> valueCases()
{
    // 254 is 0xfe, which as a size byte announces a two-byte size, so this length is written fe fe
    // 00. 65,536 no longer fits two bytes and takes ff with a four-byte size, 00 00 01 00.
    const std::string long254(254, 'x');
    const std::string long65536(65536, 'y');
    // Zero bytes pad up to the alignment after the type byte and any count. In the nested 1.5 the
    // bytes 0c 01 06 fill offsets 0 to 2, so five zeros bring the number to offset 8. Single int32
    // and int64 values follow their type byte without padding, while an empty float64 list is
    // still padded to 8 bytes.
    return {
        {"null", Value(), hex("00 ")},
        {"true", Value(true), hex("01 ")},
        {"false", Value(false), hex("02 ")},
        {"int32", Value(std::int32_t{-2}), hex("03 fe ff ff ff ")},
        {"int64", Value(std::int64_t{1} << 32), hex("04 00 00 00 00 01 00 00 00 ")},
        {"float64 aligned to 8", Value(1.5), hex("06 00 00 00 00 00 00 00 00 00 00 00 00 00 f8 3f ")},
        {"text as UTF-8", Value("é"), hex("07 02 c3 a9 ")},
        {"text of 254 bytes", Value(long254), cat({hex("07 fe fe 00 "), ascii(long254)})},
        {"text of 65,536 bytes", Value(long65536), cat({hex("07 ff 00 00 01 00 "), ascii(long65536)})},
        {"bytes", Value(Bytes{1, 2}), hex("08 02 01 02 ")},
        {"int32 list aligned to 4", Value(std::vector<std::int32_t>{1}), hex("09 01 00 00 01 00 00 00 ")},
        {"int64 list aligned to 8", Value(std::vector<std::int64_t>{-1}),
         hex("0a 01 00 00 00 00 00 00 ff ff ff ff ff ff ff ff ")},
        {"empty float64 list", Value(std::vector<double>{}), hex("0b 00 00 00 00 00 00 00 ")},
        {"float32 list", Value(std::vector<float>{1.0f}), hex("0e 01 00 00 00 00 80 3f ")},
        {"list", Value(ValueList{Value(), Value(true)}), hex("0c 02 00 01 ")},
        {"alignment counts from the message start", Value(ValueList{Value(1.5)}),
         hex("0c 01 06 00 00 00 00 00 00 00 00 00 00 00 f8 3f ")},
        {"map", Value(ValueMap{{Value("a"), Value(std::int32_t{1})}}), hex("0d 01 07 01 61 03 01 00 00 00 ")},
    };
}

TEST(MethodCodec, EveryValueTypeHasItsBytesAndReadsBack)
{
    for (const ValueCase &c : valueCases()) {
        SCOPED_TRACE(c.name);
        // The fixed bytes matter: a round trip alone would still pass if the encoder and decoder
        // changed in the same way.
        EXPECT_EQ(encodeValue(c.value), c.bytes);
        EXPECT_EQ(decodeValue(c.bytes), c.value);
    }
}

TEST(MethodCodec, CallsAndRepliesHaveTheirBytes)
{
    // A call is the method name as a text value followed directly by the argument value: 07, the
    // size 0c for 12 characters, the name, then 00 for null.
    const Bytes call = cat({hex("07 0c "), ascii("isFullScreen"), hex("00 ")});
    EXPECT_EQ(encodeCall({"isFullScreen", Value()}), call);
    EXPECT_EQ(decodeCall(call), (MethodCall{"isFullScreen", Value()}));

    const Bytes withArgument = cat({hex("07 0d "), ascii("setFullScreen"), hex("01 ")});
    EXPECT_EQ(encodeCall({"setFullScreen", Value(true)}), withArgument);

    struct ReplyCase {
        const char *name;
        MethodReply reply;
        Bytes bytes;
    };
    // The first byte tells success (00, then one value) from error (01, then code, message and
    // details). Missing message or details are still written as null, so an error has three values
    // after its kind. Not implemented is an empty reply.
    const ReplyCase replies[] = {
        {"success", MethodReply::success(Value(true)), hex("00 01 ")},
        {"success without a value", MethodReply::success(Value()), hex("00 00 ")},
        {"error", MethodReply::error("bad-arguments", "setFullScreen expects a bool"),
         cat({hex("01 07 0d "), ascii("bad-arguments"), hex("07 1c "), ascii("setFullScreen expects a bool"),
              hex("00 ")})},
        {"error with details and no message", MethodReply::error("x", Value(), Value(std::int32_t{7})),
         hex("01 07 01 78 00 03 07 00 00 00 ")},
        {"not implemented", MethodReply::notImplemented(), Bytes{}},
    };
    for (const ReplyCase &c : replies) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodeReply(c.reply), c.bytes);
        EXPECT_EQ(decodeReply(c.bytes), c.reply);
    }
}

TEST(MethodCodec, EveryCutOfAMessageIsACodecError)
{
    for (const ValueCase &c : valueCases()) {
        SCOPED_TRACE(c.name);
        // Every proper prefix is tried, starting with no bytes at all, since even null needs its
        // type byte.
        for (std::size_t n = 0; n < c.bytes.size(); ++n)
            EXPECT_THROW(decodeValue(std::span(c.bytes).first(n)), CodecError) << n;
    }
    const Bytes reply = encodeReply(MethodReply::error("code", "message", Value(std::int32_t{1})));
    // Starts at 1 because a reply of no bytes is valid and means not implemented.
    for (std::size_t n = 1; n < reply.size(); ++n)
        EXPECT_THROW(decodeReply(std::span(reply).first(n)), CodecError) << n;
    const Bytes call = encodeCall({"setFullScreen", Value(true)});
    for (std::size_t n = 0; n < call.size(); ++n)
        EXPECT_THROW(decodeCall(std::span(call).first(n)), CodecError) << n;
}

TEST(MethodCodec, MalformedBytesAreCodecErrors)
{
    // The large counts must fail against the bytes that remain. The int64 list claims 0x7fffffff
    // elements, and that times eight does not fit 32 bits, so the length check must not wrap
    // round. The last row is a whole null with one byte left over.
    const std::pair<const char *, Bytes> cases[] = {
        {"unknown type 5", hex("05 ")},
        {"unknown type 15", hex("0f ")},
        {"unknown type 255", hex("ff ")},
        {"text longer than the message", hex("07 05 61 ")},
        {"text with a four-byte size past the end", hex("07 ff ff ff ff ff 61 ")},
        {"list with a count past the end", hex("0c ff ff ff ff ff 00 ")},
        {"map with a count past the end", hex("0d fe ff ff 00 00 ")},
        {"int64 list with a count past the end", hex("0a ff ff ff ff 7f 00 00 ")},
        {"trailing bytes", hex("00 00 ")},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(decodeValue(bytes), CodecError);
    }
    // A hundred lists of one element each, wrapped round a null. All counts and sizes are right,
    // so only a limit on nesting can reject it.
    Bytes deep;
    for (int i = 0; i < 100; ++i)
        deep.insert(deep.end(), {0x0c, 0x01});
    deep.push_back(0x00);
    EXPECT_THROW(decodeValue(deep), CodecError);

    // The bytes are a well-formed int32 and a null, so the type of the first value is what fails.
    EXPECT_THROW(decodeCall(hex("03 01 00 00 00 00 ")), CodecError) << "a method name that is not a text";
    EXPECT_THROW(decodeReply(hex("02 00 ")), CodecError) << "an unknown reply kind";
    EXPECT_THROW(decodeReply(hex("01 03 01 00 00 00 00 00 ")), CodecError) << "an error code that is not a text";
    // The code "x" is valid here. A message may be a text or null, as the reply table shows, but
    // not a bool.
    EXPECT_THROW(decodeReply(hex("01 07 01 78 01 00 ")), CodecError) << "an error message that is a bool";
}

TEST(MethodCodec, ArbitraryBytesDecodeOrFailButNeverCrash)
{
    // A fixed seed gives the same rounds on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Nesting, padding, a typed list and raw bytes in one message put many size and type bytes in
    // reach of the random changes.
    const Bytes seed = encodeValue(Value(ValueMap{
        {Value("path"), Value("/tmp/x")},
        {Value("list"), Value(ValueList{Value(1.5), Value(std::vector<std::int64_t>{1, 2}), Value(Bytes{9})})}}));
    for (int round = 0; round < 20000; ++round) {
        Bytes bytes = seed;
        // Flip a few bytes and sometimes cut the end.
        for (int k = 0; k < 3; ++k)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        // The new size runs from 0 to the full length, so empty and uncut messages both occur.
        bytes.resize(random() % (bytes.size() + 1));
        // Decoding may succeed or throw CodecError; both are fine. Any other exception leaves the
        // test and fails it.
        try {
            decodeValue(bytes);
        } catch (const CodecError &) {}
    }
}

TEST(MethodCodec, MapsFindTextKeysOnly)
{
    // The integer key 1 must not be found by the text "1". Calling find on a value that is no map
    // gives null instead of throwing.
    const Value map(ValueMap{{Value(std::int32_t{1}), Value("one")}, {Value("path"), Value("/x")}});
    ASSERT_NE(map.find("path"), nullptr);
    EXPECT_EQ(*map.find("path"), Value("/x"));
    EXPECT_EQ(map.find("1"), nullptr);
    EXPECT_EQ(Value("path").find("path"), nullptr);
}

} // namespace method_codec_tests
