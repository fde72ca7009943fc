/*
 * Checks the splitter that turns a stream of byte chunks into the elements of one top-level JSON
 * array, along with the peek at the first content byte and the order in which the values of a JSON
 * object are listed. The splitter tests mostly go through split, which makes a byte stream of the
 * chunks, runs collect on it and returns a Split with the rows and the failure. That way a test
 * sees both how far the reading got and why it stopped. Many bodies are cut at awkward places,
 * because the result must not depend on where a chunk ends.
 */
#include "sources/xtream_json_stream.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

#include <string>

using namespace torvel;
using torvel::test::runTask;

namespace {

// What a split produced: the rows, then the failure (if any) as text.
struct Split {
    std::vector<Json> rows;
    std::string error; // "" when the stream ended normally
    // Tells the two caught exception types apart, since error holds the text of either. The three
    // fields below are set along with it and mean nothing while it is false.
    bool notArray = false;
    bool notArrayEmpty = false;
    bool notArrayTooLarge = false;
    std::optional<Json> notArrayValue;
};

// Rows taken before a failure are kept: the exception leaves the loop, but out lives outside the
// try block and is returned either way. Exceptions of other types are not caught here and reach
// the caller of runTask. The stream is taken by value, so the coroutine owns it across its
// suspensions.
QCoro::Task<Split> collect(ByteStream input)
{
    Split out;
    auto rows = splitJsonArray(std::move(input));
    try {
        QCORO_FOREACH(const Json &row, rows) { out.rows.push_back(row); }
    } catch (const XtreamFormatError &e) {
        out.error = e.what();
    } catch (const JsonNotArray &e) {
        out.error = e.what();
        out.notArray = true;
        out.notArrayEmpty = e.empty();
        out.notArrayTooLarge = e.tooLarge();
        out.notArrayValue = e.value();
    }
    co_return out;
}

std::vector<QByteArray> whole(const QByteArray &b) { return {b}; }

// One-byte chunks put a boundary inside the byte order mark, multi-byte characters and backslash
// escapes, where a splitter that looks at one chunk at a time would go wrong.
std::vector<QByteArray> bytewise(const QByteArray &b)
{
    std::vector<QByteArray> out;
    for (char c : b)
        out.push_back(QByteArray(1, c));
    return out;
}

Split split(std::vector<QByteArray> chunks) { return runTask(collect(byteStreamOf(std::move(chunks)))); }

// Rows are compared in the compact form of dump, so blanks between tokens vanish: {"a" : [ 1 , 2 ]
// } appears as {"a":[1,2]}.
std::string rowsText(const std::vector<Json> &rows)
{
    std::string out;
    for (const auto &r : rows)
        out += (out.empty() ? "" : " ") + r.dump();
    return out;
}

// The UTF-8 byte order mark, accepted before the content but not after a leading blank.
const QByteArray kBom("\xEF\xBB\xBF");

} // namespace

TEST(SplitJsonArray, TableOfBodiesGivesTheSameResultForAnyChunking)
{
    struct Case {
        QByteArray body;
        const char *rows;
        const char *error;
    };
    // An element is handed out when a comma or the closing bracket follows it, not when its own
    // text ends. Hence "[1,2" gives 1 but not 2, and "[{}}]" gives no row before its error. One
    // trailing comma is accepted, an empty place before or between elements is not. The byte FF is
    // replaced by U+FFFD, the bytes EF BF BD. Those literals are split before the b because C++
    // would otherwise read it as another hex digit.
    const Case cases[] = {
        {kBom + " \r\n\t[{\"a\":1}, {\"s\":\"x,]}\\\"\"}]", R"({"a":1} {"s":"x,]}\""})", ""},
        {"[]", "", ""},
        {" [ ] \n", "", ""},
        {"[1,]", "1", ""},
        {"[,1]", "", "empty JSON array element"},
        {"[1,,2]", "1", "empty JSON array element"},
        {"[1,2", "1", "truncated JSON array"},
        {"[", "", "truncated JSON array"},
        {"[1]x", "1", "non-whitespace after JSON array"},
        {"[1]\n\r\n", "1", ""},
        {"[1 , \"two\" ,null,[3,[4]],{\"k\":[5]}]", R"(1 "two" null [3,[4]] {"k":[5]})", ""},
        {"[ {\"a\" : [ 1 , 2 ] } ]", R"({"a":[1,2]})", ""},
        {"[1}]", "", "unbalanced } in JSON array"},
        {"[{}}]", "", "unbalanced } in JSON array"},
        {"[\"\xC3\xA9\xE2\x82\xAC\"]", "\"\xC3\xA9\xE2\x82\xAC\"", ""},
        {"[\"a\xFF"
         "b\"]",
         "\"a\xEF\xBF\xBD"
         "b\"",
         ""},
        {"[\"\\\\\",\"\\\"]\"]", R"("\\" "\"]")", ""},
    };
    for (const auto &c : cases) {
        for (const auto &chunks : {whole(c.body), bytewise(c.body)}) {
            const Split r = split(chunks);
            EXPECT_EQ(rowsText(r.rows), c.rows) << c.body.toStdString() << " in " << chunks.size() << " chunks";
            EXPECT_EQ(r.error, c.error) << c.body.toStdString() << " in " << chunks.size() << " chunks";
            // Once the opening bracket has been seen, a failure is a format error. JsonNotArray is
            // kept for input that never was an array.
            EXPECT_FALSE(r.notArray);
        }
    }
}

TEST(SplitJsonArray, BadElementJsonFailsAfterTheRowsBeforeIt)
{
    // The bad element ends the stream, so 3 is not delivered although it is well formed.
    const Split r = split({"[1,{bad},3]"});
    EXPECT_EQ(rowsText(r.rows), "1");
    EXPECT_FALSE(r.error.empty());
    EXPECT_FALSE(r.notArray);
}

TEST(SplitJsonArray, RowNestedTooDeepFailsAfterTheRowsBeforeIt)
{
    // The brackets are balanced, so depth is the one thing wrong with this element. It has to end
    // in an ordinary malformed JSON error that the caller can catch, and not in an exhausted
    // stack.
    const QByteArray deep = QByteArray(200000, '[') + QByteArray(200000, ']');
    const Split r = split({"[1,", deep, ",3]"});
    EXPECT_EQ(rowsText(r.rows), "1");
    EXPECT_NE(r.error.find("malformed JSON"), std::string::npos) << r.error;
    EXPECT_FALSE(r.notArray);
}

TEST(SplitJsonArray, StreamsThatHoldNoArray)
{
    struct Case {
        std::vector<QByteArray> chunks;
        bool empty;
        const char *value;
    };
    // There are three outcomes: nothing but blanks or a byte order mark is "empty", another
    // complete JSON value is handed over inside the exception, and a null pointer in the last
    // column means content that isn't JSON, which is a plain format error.
    const Case cases[] = {
        {{}, true, nullptr},
        {{""}, true, nullptr},
        {{" \n\t "}, true, nullptr},
        {{kBom}, true, nullptr},
        {{"\xEF", "\xBB"}, false, nullptr}, // a broken mark is content: not JSON
        {{"{\"a\":", "1}"}, false, R"({"a":1})"},
        {{"  42 "}, false, "42"},
        {{"null"}, false, "null"},
    };
    for (const auto &c : cases) {
        const Split r = split(c.chunks);
        EXPECT_TRUE(r.rows.empty());
        if (c.empty) {
            EXPECT_TRUE(r.notArray && r.notArrayEmpty) << r.error;
            EXPECT_EQ(r.error, "JsonNotArray(empty)");
        } else if (c.value) {
            // Both checks must stop the test on failure, since the optional is dereferenced right
            // after them.
            ASSERT_TRUE(r.notArray) << r.error;
            ASSERT_TRUE(r.notArrayValue.has_value());
            EXPECT_EQ(r.notArrayValue->dump(), c.value);
            EXPECT_EQ(r.error, std::string("JsonNotArray(") + c.value + ")");
        } else {
            EXPECT_FALSE(r.notArray) << r.error;
            EXPECT_FALSE(r.error.empty());
        }
    }
}

TEST(SplitJsonArray, NonArrayValueOverOneMebibyteIsTooLarge)
{
    // The two quotes and kMaxNonArrayBytes - 2 letters make exactly the limit. Cutting after 1000
    // bytes shows that the count runs across chunks.
    const QByteArray atLimit = "\"" + QByteArray(kMaxNonArrayBytes - 2, 'x') + "\"";
    const Split ok = split({atLimit.left(1000), atLimit.mid(1000)});
    ASSERT_TRUE(ok.notArray);
    EXPECT_FALSE(ok.notArrayTooLarge);
    EXPECT_TRUE(ok.notArrayValue && ok.notArrayValue->is_string());

    // A single blank after the value is enough to pass the limit: the bytes of the input are
    // counted, not the size of the value.
    const Split big = split({atLimit, " "});
    ASSERT_TRUE(big.notArray);
    EXPECT_TRUE(big.notArrayTooLarge);
    EXPECT_EQ(big.error, "JsonNotArray(tooLarge)");
}

TEST(SplitJsonArray, ElementLimitHoldsOnBothSidesOfTheBoundary)
{
    // A string element, and an object whose size comes from blanks inside it.
    const QByteArray stringAtLimit = "\"" + QByteArray(kMaxElementBytes - 2, 's') + "\"";
    // The text {"k": takes 5 bytes and 1} takes 2, so kMaxElementBytes - 7 blanks fill it to the
    // limit. Blanks inside an element count, even though the parsed value doesn't keep them.
    const QByteArray objectAtLimit = "{\"k\":" + QByteArray(kMaxElementBytes - 7, ' ') + "1}";
    ASSERT_EQ(stringAtLimit.size(), kMaxElementBytes);
    ASSERT_EQ(objectAtLimit.size(), kMaxElementBytes);
    const QByteArray stringOver = "\"" + QByteArray(kMaxElementBytes - 1, 's') + "\"";
    const QByteArray objectOver = "{\"k\":" + QByteArray(kMaxElementBytes - 6, ' ') + "1}";

    // A blank stands between the comma and the element. As the elements at the limit still pass,
    // blanks before an element don't count towards its size.
    auto chunked = [](const QByteArray &element) {
        const QByteArray body = "[0, " + element + ",2]";
        std::vector<QByteArray> chunks;
        for (qsizetype at = 0; at < body.size(); at += 65536)
            chunks.push_back(body.mid(at, 65536));
        return chunks;
    };
    for (const QByteArray *element : {&stringAtLimit, &objectAtLimit}) {
        const Split r = split(chunked(*element));
        EXPECT_EQ(r.error, "");
        ASSERT_EQ(r.rows.size(), 3u);
        // The small row behind the large one shows that the splitter carries on properly after an
        // element of full size.
        EXPECT_EQ(r.rows[2], Json(2));
    }
    for (const QByteArray *element : {&stringOver, &objectOver}) {
        const Split r = split(chunked(*element));
        EXPECT_EQ(r.error, "JSON array element exceeds kMaxElementBytes");
        EXPECT_EQ(rowsText(r.rows), "0");
    }
}

TEST(SplitJsonArray, PullsInputOnlyAsRowsAreTaken)
{
    int pulled = 0;
    // Yields "[0", ",1", ",2" and so on, and raises the count before handing over a chunk, so the
    // count equals the chunks asked for. The counter is a parameter because a coroutine keeps its
    // parameters in its frame, but not the captures of its lambda.
    auto source = [](int &count) -> ByteStream {
        for (int i = 0; i < 1000; ++i) {
            ++count;
            QByteArray chunk = QByteArray(i == 0 ? "[" : ",") + QByteArray::number(i);
            co_yield chunk;
        }
        co_yield QByteArray("]");
    };
    auto task = [&]() -> QCoro::Task<int> {
        auto rows = splitJsonArray(source(pulled));
        int seen = 0;
        QCORO_FOREACH(const Json &row, rows)
        {
            EXPECT_EQ(row, Json(seen));
            if (++seen == 3)
                break;
        }
        co_return seen;
    };
    // Rows 0, 1 and 2 need the chunks "[0", ",1", ",2" and ",3", the last one for its comma, which
    // makes four. A splitter that read ahead would show a higher count.
    EXPECT_EQ(runTask(task()), 3);
    // Row n is complete when the comma of chunk n + 1 arrives.
    EXPECT_EQ(pulled, 4);
}

TEST(PeekFirstContentByte, FindsTheFirstByteAndKeepsTheRest)
{
    struct Case {
        std::vector<QByteArray> chunks;
        std::optional<char> first;
        QByteArray rest;
    };
    // Leading blanks and a whole byte order mark are removed from the rest, but the first content
    // byte stays in it: it is looked at, not consumed. The start of a mark that never completes is
    // content and must be given back, as in "\xEF" followed by "x". A mark that comes after a
    // blank is content as well.
    const Case cases[] = {
        {{"  \n", "", "\tabc", "def"}, 'a', "abcdef"},
        {{"\xEF\xBB", "\xBF", "  [1]"}, '[', "[1]"},
        {{kBom + "<html>"}, '<', "<html>"},
        {{"\xEF", "x"}, '\xEF', "\xEFx"},
        {{"\xEF\xBB"}, '\xEF', "\xEF\xBB"},
        {{" " + kBom + "[]"}, '\xEF', kBom + "[]"},
        {{}, std::nullopt, ""},
        {{" \r\n", kBom.left(0)}, std::nullopt, ""},
        {{kBom, "\n"}, std::nullopt, ""},
    };
    for (const auto &c : cases) {
        auto task = [](std::vector<QByteArray> chunks) -> QCoro::Task<std::pair<std::optional<char>, QByteArray>> {
            PeekedBytes peeked = co_await peekFirstContentByte(byteStreamOf(std::move(chunks)));
            QByteArray all;
            QCORO_FOREACH(const QByteArray &chunk, peeked.rest) { all += chunk; }
            co_return std::make_pair(peeked.first, all);
        };
        const auto [first, rest] = runTask(task(c.chunks));
        EXPECT_EQ(first, c.first) << c.rest.toStdString();
        EXPECT_EQ(rest, c.rest);
    }
}

TEST(JsonItems, ListsMapsAndScalars)
{
    EXPECT_EQ(Json(jsonItems(Json::parse(R"([3,{"a":1},null])"))).dump(), R"([3,{"a":1},null])");
    // Integer keys sort by value, giving 1, 2, 10, where sorting as text would put 10 before 2.
    EXPECT_EQ(Json(jsonItems(Json::parse(R"({"2":"b","10":"c","1":"a"})"))).dump(), R"(["a","b","c"])");
    // One key that isn't an integer switches the sorting off, and the values stay in document
    // order: 2, x, 1.
    EXPECT_EQ(Json(jsonItems(Json::parse(R"({"2":"b","x":"c","1":"a"})"))).dump(), R"(["b","c","a"])");
    EXPECT_EQ(Json(jsonItems(Json::parse(R"({"-1":"m","+3":"p","007":"s","0":"z"})"))).dump(), R"(["m","z","p","s"])");
    EXPECT_TRUE(jsonItems(Json::parse("{}")).empty());
    EXPECT_TRUE(jsonItems(Json("text")).empty());
    EXPECT_TRUE(jsonItems(Json(nullptr)).empty());
}

TEST(JsonItems, NumericKeyOrder)
{
    // The list is in ascending order, and comparing each pair both ways tests the sign of the
    // result in either direction. The longest keys don't fit a 64-bit integer, so converting them
    // to one would break the order. "-0" sorts before "0" and is not equal to it, whereas leading
    // zeros and a plus sign make no difference.
    const char *ordered[] = {"-99999999999999999999999",      "-10", "-2", "-0", "0", "+1", "007", "10",
                             "123456789012345678901234567890"};
    const int n = int(std::size(ordered));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const int c = compareNumericKeys(QString::fromLatin1(ordered[i]), QString::fromLatin1(ordered[j]));
            EXPECT_EQ(c < 0, i < j) << ordered[i] << " vs " << ordered[j];
            EXPECT_EQ(c == 0, i == j) << ordered[i] << " vs " << ordered[j];
        }
    EXPECT_EQ(compareNumericKeys(QStringLiteral("007"), QStringLiteral("7")), 0);
    EXPECT_EQ(compareNumericKeys(QStringLiteral("+5"), QStringLiteral("5")), 0);
    EXPECT_EQ(compareNumericKeys(QStringLiteral("-05"), QStringLiteral("-5")), 0);
}
