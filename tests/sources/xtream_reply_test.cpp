/*
 * Pins down how a provider's failure reply is read: the message taken out of its JSON body, and
 * the wait taken out of a retry value. Both tests run a table through one function and print the
 * input of a row that fails. An empty optional means that nothing usable was found, which the
 * second table keeps apart from a wait of zero.
 */
#include "sources/xtream_reply.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace torvel;
using namespace std::chrono;

// Blank texts fall through to the next place, so the third row gives "inner" and not "outer".
// Numbers and booleans become text, while an object, a null or a body that is not a JSON object
// gives nothing.
TEST(XtreamErrorMessage, FirstPresentOfMessageInnerMessageAndError)
{
    struct Case {
        const char *body;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {R"({"message":"Invalid login"})", QStringLiteral("Invalid login")},
        {R"({"user_info":{"auth":0,"message":"Account expired"}})", QStringLiteral("Account expired")},
        {R"({"message":"  ","user_info":{"message":"inner"},"error":"outer"})", QStringLiteral("inner")},
        {R"({"message":"","user_info":{"message":""},"error":"flood"})", QStringLiteral("flood")},
        {R"({"error":403})", QStringLiteral("403")},
        {R"({"error":true})", QStringLiteral("true")},
        {R"({"message":{"nested":1},"error":null})", std::nullopt},
        {R"({"user_info":[]})", std::nullopt},
        {R"(["message"])", std::nullopt},
        {R"("message")", std::nullopt},
        {"<html>message</html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(xtreamErrorMessage(QString::fromUtf8(c.body)), c.message) << c.body;
}

TEST(ParseRetryAfter, SecondsAndDatesWithinOneDay)
{
    // A fixed clock makes the dates exact: 12:01:30 less 12:00:00 is 90 seconds. A past date gives
    // zero, and one two days ahead is cut to 24 hours.
    const QDateTime now(QDate(2024, 3, 5), QTime(12, 0, 0), QTimeZone::utc());
    struct Case {
        std::optional<QString> value;
        std::optional<milliseconds> wait;
    };
    const Case cases[] = {
        {QStringLiteral("120"), seconds(120)},
        {QStringLiteral("  120 \t"), seconds(120)},
        {QStringLiteral("0"), seconds(0)},
        {QStringLiteral("999999999999"), hours(24)},
        {QStringLiteral("1234567890123"), std::nullopt}, // 13 digits: not seconds, not a date
        {QStringLiteral("-5"), std::nullopt},
        {QStringLiteral("1.5"), std::nullopt},
        {QStringLiteral("soon"), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {std::nullopt, std::nullopt},
        {QStringLiteral("Tue, 05 Mar 2024 12:01:30 GMT"), seconds(90)},
        {QStringLiteral("Tuesday, 05-Mar-24 12:00:10 GMT"), seconds(10)},
        {QStringLiteral("Tue Mar  5 12:00:05 2024"), seconds(5)},
        {QStringLiteral("Mon, 04 Mar 2024 12:00:00 GMT"), seconds(0)},
        {QStringLiteral("Thu, 07 Mar 2024 12:00:00 GMT"), hours(24)},
        {QStringLiteral("Fri, 30 Feb 2024 12:00:00 GMT"), std::nullopt},
        {QStringLiteral("Tue, 05 Xyz 2024 12:00:00 GMT"), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseRetryAfter(c.value, now), c.wait) << (c.value ? c.value->toStdString() : "none");
}
