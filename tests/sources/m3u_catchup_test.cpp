// Catch-up settings of M3U channels from entry and header attributes.

#include "sources/m3u_catchup.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace torvel;

namespace {

// Builds an attribute map from plain UTF-8 literals, so that a case can be written in one line. An
// empty list stands for a channel or header without attributes.
m3u::TextMap attrs(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    m3u::TextMap map;
    for (const auto &[k, v] : pairs)
        map.set(QString::fromUtf8(k), QString::fromUtf8(v));
    return map;
}

constexpr const char *kXtreamLive = "http://h:8080/live/user/pass/42.ts";
constexpr const char *kFlussonic = "http://h/chan/index.m3u8";
constexpr const char *kPlain = "http://h/chan/stream";

} // namespace

TEST(M3uCatchup, ModeDaysSourceAndCorrection)
{
    // The source field only says whether a template is expected, not which one. Days are checked
    // even when the mode is none, because they are worked out independently: "append without
    // template" loses its mode but keeps its 3 days.
    struct Case {
        const char *name;
        m3u::TextMap channel;
        m3u::TextMap header;
        const char *url;
        CatchupMode mode;
        qint64 days;
        bool source;
        std::optional<double> correction;
    };
    // An empty optional, to keep the rows short where no correction is expected.
    const std::optional<double> no;
    // Seconds are rounded up to whole days: 90000 / 86400 is about 1.04 and gives 2. A negative
    // value is skipped and the next attribute is tried, so -1 followed by tvg-rec 4 gives 4, and
    // 900 is clamped to 365. Channel attributes win over the header, but an unusable one lets the
    // header through, as with "weird" or the correction -30. Zero days stop the xc mode but not
    // shift.
    const Case cases[] = {
        {"append with template",
         attrs({{"catchup", "append"}, {"catchup-source", "?u={utc}"}, {"catchup-days", "3"}}),
         {},
         kPlain,
         CatchupMode::append,
         3,
         true,
         no},
        {"append without template",
         attrs({{"catchup", "append"}, {"catchup-days", "3"}}),
         {},
         kPlain,
         CatchupMode::none,
         3,
         false,
         no},
        {"fs on flussonic", attrs({{"catchup-type", "FS"}}), {}, kFlussonic, CatchupMode::flussonic, 0, false, no},
        {"fs elsewhere", attrs({{"catchup-type", "FS"}}), {}, kPlain, CatchupMode::none, 0, false, no},
        {"xtream live with days", attrs({{"catchup-days", "3"}}), {}, kXtreamLive, CatchupMode::xc, 3, false, no},
        {"xtream live with headers",
         attrs({{"catchup-days", "3"}}),
         {},
         "http://h:8080/live/user/pass/42.ts|User-Agent=Box",
         CatchupMode::xc,
         3,
         false,
         no},
        {"xtream live no days", attrs({{"catchup-days", "0"}}), {}, kXtreamLive, CatchupMode::none, 0, false, no},
        {"header timeshift", {}, attrs({{"timeshift", "2"}}), kPlain, CatchupMode::shift, 2, false, no},
        {"header timeshift rtmp", {}, attrs({{"timeshift", "2"}}), "rtmp://h/a", CatchupMode::none, 2, false, no},
        {"catchup-time seconds", attrs({{"catchup-time", "90000"}}), {}, kPlain, CatchupMode::none, 2, false, no},
        {"timeshift zero", attrs({{"timeshift", "0"}}), {}, kPlain, CatchupMode::shift, 0, false, no},
        {"negative skipped",
         attrs({{"catchup-days", "-1"}, {"tvg-rec", "4"}}),
         {},
         kPlain,
         CatchupMode::none,
         4,
         false,
         no},
        {"clamped", attrs({{"catchup-days", "900"}}), {}, kPlain, CatchupMode::none, 365, false, no},
        {"channel days over header", attrs({{"tvg-rec", "5"}}), attrs({{"catchup-days", "9"}}), kPlain,
         CatchupMode::none, 5, false, no},
        {"unknown mode goes on", attrs({{"catchup", "weird"}}), attrs({{"catchup", "vod"}, {"catchup-source", "x"}}),
         kPlain, CatchupMode::vod, 0, true, no},
        {"decimal comma", attrs({{"catchup-correction", "1,5"}}), {}, kPlain, CatchupMode::none, 0, false, 1.5},
        {"bad channel correction", attrs({{"catchup-correction", "-30"}}), attrs({{"catchup-correction", "2"}}), kPlain,
         CatchupMode::none, 0, false, 2.0},
        {"bad correction alone", attrs({{"catchup-correction", "-30"}}), {}, kPlain, CatchupMode::none, 0, false, no},
        {"blank source",
         attrs({{"catchup", "default"}, {"catchup-source", "  "}}),
         {},
         kPlain,
         CatchupMode::none,
         0,
         false,
         no},
        {"nothing", {}, {}, kPlain, CatchupMode::none, 0, false, no},
    };
    for (const Case &c : cases) {
        const M3uCatchupConfig got = parseM3uCatchup(c.channel, c.header, QString::fromUtf8(c.url));
        // The case name is added to each message, because the loop gives no other hint which row
        // failed.
        EXPECT_EQ(got.mode, c.mode) << c.name;
        EXPECT_EQ(got.days, c.days) << c.name;
        // A template of blanks counts as missing, so "blank source" expects false here and also
        // loses its mode.
        EXPECT_EQ(got.source.has_value(), c.source) << c.name;
        // Values are compared exactly, which works because 1.5 and 2.0 have exact binary forms.
        EXPECT_EQ(got.correction, c.correction) << c.name;
    }
}

TEST(M3uCatchup, TextForm)
{
    const M3uCatchupConfig config =
        parseM3uCatchup(attrs({{"catchup", "default"}, {"catchup-source", "http://x/{utc}"}, {"catchup-days", "7"}}),
                        {}, QString::fromUtf8(kPlain));
    // The text shows the enumerator's name, defaultMode, and not the attribute value "default".
    // The template is reduced to yes or no, so the address does not end up in the text.
    EXPECT_EQ(config.toString(), QStringLiteral("M3uCatchupConfig(defaultMode, 7 d, source: yes, corr: null)"));
    // A default-constructed config is a valid "no catch-up" value and can be printed without being
    // parsed first.
    EXPECT_EQ(M3uCatchupConfig{}.toString(), QStringLiteral("M3uCatchupConfig(none, 0 d, source: no, corr: null)"));
}
