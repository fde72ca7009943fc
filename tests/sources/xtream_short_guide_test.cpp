// The short-guide listings of an Xtream reply read into programmes: reply
// shapes, order, stops, text decoding, server offsets and repeats.

#include "sources/xtream_short_guide.h"

#include <gtest/gtest.h>

using namespace torvel;

namespace {

// 2024-05-01 20:00:00 UTC in seconds.
constexpr qint64 k20h = 1'714'593'600;
UtcTime secs(qint64 s) { return utcFromMicros(s * 1'000'000); }
QByteArray b64(const char *text) { return QByteArray(text).toBase64(); }

QList<Programme> parse(const char *json, const QString &channel = "dflt", std::optional<qint64> offset = std::nullopt)
{
    return parseXtreamEpgListings(Json::parse(json), channel, offset);
}
QStringList titles(const QList<Programme> &list)
{
    QStringList out;
    for (const Programme &p : list)
        out << p->title;
    return out;
}

TEST(ShortGuideListings, ReplyShapesAndOrder)
{
    struct Case {
        const char *json;
        QStringList titles;
    } cases[] = {
        // Object of listings with numeric keys: numeric order.
        {R"({"epg_listings":{"1":{"title":"B b","start_timestamp":"1714597200","stop_timestamp":"1714600800"},
             "0":{"title":"A a","start_timestamp":"1714593600","stop_timestamp":"1714597200"}}})",
         {"A a", "B b"}},
        {R"({"epg_listings":{"10":{"title":"late x","start_timestamp":"1714600800","stop_timestamp":"1714604400"},
             "9":{"title":"same x","start_timestamp":"1714593600","stop_timestamp":"1714597200"},
             "2":{"title":"first x","start_timestamp":"1714593600","stop_timestamp":"1714595400"}}})",
         {"first x", "same x", "late x"}}, // equal starts keep their (numeric) order
        {R"([{"title":"B b","start_timestamp":1714593600,"stop_timestamp":1714597200},
             {"title":"A a","start_timestamp":1714593600,"stop_timestamp":1714595400}])",
         {"B b", "A a"}}, // a plain list; equal starts keep reply order
        {R"({"epg_listings":{"b":{"title":"B b","start_timestamp":"1714597200","stop_timestamp":"1714600800"},
             "1":{"title":"A a","start_timestamp":"1714597200","stop_timestamp":"1714600800"}}})",
         {"B b", "A a"}}, // a key that is not a number: the reply's order
        {R"({"epg_listings":"nothing"})", {}},
        {R"("text")", {}},
        {R"(42)", {}},
        {R"({"other":[]})", {}},
        {R"([1, "x", null, {"title":"ok x","start_timestamp":1714593600,"stop_timestamp":1714597200}])", {"ok x"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(titles(parse(c.json)), c.titles) << c.json;
}

TEST(ShortGuideListings, StopsComeFromTimestampEndOrTheNextStart)
{
    // No stop: the next start; the last such is dropped. A start not before its stop is dropped.
    const auto list = parse(R"([
        {"title":"one x","start_timestamp":1714593600},
        {"title":"two x","start_timestamp":1714597200},
        {"title":"backwards x","start_timestamp":1714600800,"stop_timestamp":1714600800},
        {"title":"three x","start_timestamp":1714604400}])");
    ASSERT_EQ(titles(list), (QStringList{"one x", "two x"}));
    EXPECT_EQ(list[0]->stopUtc, secs(k20h + 3600));
    EXPECT_EQ(list[1]->stopUtc, secs(k20h + 7200));

    // "start" 20:00 server time with a timestamp two hours earlier: offset 120;
    // "end" 21:00 server time then gives a stop at 19:00 UTC.
    const auto derived = parse(R"([{"title":"x y","start":"2024-05-01 20:00:00","start_timestamp":1714586400,
                                     "end":"2024-05-01 21:00:00"}])");
    ASSERT_EQ(derived.size(), 1);
    EXPECT_EQ(derived[0]->startUtc, secs(k20h - 7200));
    EXPECT_EQ(derived[0]->stopUtc, secs(k20h - 3600));
    EXPECT_EQ(derived[0]->serverStartText, "2024-05-01 20:00:00");

    // The derived offset goes to the nearest quarter hour and is kept within
    // 14 hours; without it "end" gives no stop and a lone listing is dropped.
    struct Derived {
        qint64 earlierSecs; // of start_timestamp before the "start" text
        std::optional<qint64> stopSecs;
    } derivedCases[] = {
        {7200 + 420, k20h - 3600},    // 127 minutes: 120
        {7200 + 480, k20h - 4500},    // 128 minutes: 135
        {-(3600 + 420), k20h + 7200}, // -67 minutes: -60
        {840 * 60, k20h + 3600 - 840 * 60}, {855 * 60, std::nullopt},
    };
    for (const Derived &d : derivedCases) {
        const QByteArray json = R"([{"title":"x y","start":"2024-05-01 20:00:00","end":"2024-05-01 21:00:00",)"
                                R"("start_timestamp":)" +
                                QByteArray::number(k20h - d.earlierSecs) + "}]";
        const auto got = parseXtreamEpgListings(Json::parse(json.toStdString()), "d", std::nullopt);
        if (!d.stopSecs) {
            EXPECT_TRUE(got.isEmpty()) << d.earlierSecs;
            continue;
        }
        ASSERT_EQ(got.size(), 1) << d.earlierSecs;
        EXPECT_EQ(got[0]->startUtc, secs(k20h - d.earlierSecs));
        EXPECT_EQ(got[0]->stopUtc, secs(*d.stopSecs)) << d.earlierSecs;
    }

    struct Offset {
        std::optional<qint64> caller;
        std::optional<qint64> startSecs; // none: dropped
    } offsets[] = {
        {60, k20h - 3600},       // the caller's offset
        {-10080, k20h + 604800}, // at the limit
        {10081, std::nullopt},   // too large: derived, and without a timestamp nothing derives
        {std::nullopt, std::nullopt},
    };
    for (const Offset &o : offsets) {
        const auto got =
            parse(R"([{"title":"x y","start":"2024-05-01 20:00:00","end":"2024-05-01 21:00:00"}])", "d", o.caller);
        if (!o.startSecs) {
            EXPECT_TRUE(got.isEmpty()) << o.caller.value_or(-1);
            continue;
        }
        ASSERT_EQ(got.size(), 1) << *o.caller;
        EXPECT_EQ(got[0]->startUtc, secs(*o.startSecs));
        EXPECT_EQ(got[0]->stopUtc, secs(*o.startSecs + 3600));
    }
}

TEST(ShortGuideListings, TextsAreBothPlainOrBothBase64)
{
    const QByteArray json = "[{\"title\":\"" + b64("Le Journal") + "\",\"description\":\"" + b64("Les infos") +
                            "\",\"start_timestamp\":1714593600,\"stop_timestamp\":1714597200,\"has_archive\":\"1\"},"
                            "{\"title\":\" Two words \",\"description\":\"" +
                            b64("Looks like base64") +
                            "\",\"start_timestamp\":1714597200,\"stop_timestamp\":1714600800},"
                            "{\"title\":\"" +
                            b64("Film") +
                            "\",\"description\":\"a b\",\"start_timestamp\":1714600800,"
                            "\"stop_timestamp\":1714604400},"
                            "{\"title\":\"bm90IGJhc2U2NA==\",\"description\":\"  \","
                            "\"start_timestamp\":1714604400,\"stop_timestamp\":1714608000}]";
    const auto list = parseXtreamEpgListings(Json::parse(json.toStdString()), "d", std::nullopt);
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0]->title, "Le Journal");
    EXPECT_EQ(list[0]->descr, "Les infos");
    EXPECT_EQ(list[0]->hasArchive, true);
    EXPECT_EQ(list[1]->title, "Two words");
    EXPECT_EQ(list[1]->descr, QString(b64("Looks like base64"))) << "a space in the title keeps both plain";
    EXPECT_EQ(list[2]->title, QString(b64("Film"))) << "a space in the description keeps both plain";
    EXPECT_EQ(list[3]->title, "not base64");
    EXPECT_EQ(list[3]->descr, std::nullopt);
    EXPECT_EQ(list[3]->hasArchive, std::nullopt);
    EXPECT_EQ(list[3]->serverStartText, std::nullopt);
}

TEST(ShortGuideListings, ChannelIdsAndRepeats)
{
    const auto list = parse(R"([
        {"channel_id":" BBC1.uk ","title":"a b","start_timestamp":1714593600,"stop_timestamp":1714597200},
        {"channel_id":"bbc1.uk","title":"a b","start_timestamp":1714593600,"stop_timestamp":1714597200},
        {"title":"c d","start_timestamp":1714597200,"stop_timestamp":1714600800}])",
                            " Default.ID ");
    ASSERT_EQ(list.size(), 2) << "two identical listings give one programme";
    EXPECT_EQ(list[0]->xmlId, "bbc1.uk");
    EXPECT_EQ(list[1]->xmlId, "default.id");
    EXPECT_EQ(list[0]->sourceId, 0);
    EXPECT_TRUE(parse(R"([{"title":"c d","start_timestamp":1714597200,"stop_timestamp":1714600800}])", " ").isEmpty());
}

} // namespace
