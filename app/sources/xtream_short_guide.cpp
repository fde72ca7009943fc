/*
 * Turns one Xtream guide reply into a clean list of programmes. The reply is first flattened to
 * its elements, then each element becomes a Listing or is dropped, and the sorted listings finally
 * get their stop times and lose their repeats. Stops are settled last because a listing without
 * its own may borrow the start of the one after it. The two request coroutines differ in the
 * action they send and share this parser.
 */
#include "sources/xtream_short_guide.h"

#include "sources/xtream_client.h"
#include "sources/xtream_details.h"
#include "sources/xtream_fields.h"
#include "sources/xtream_login.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace torvel {

namespace {

// One readable element between the two passes: start is already UTC, while the end may still be
// unresolved in either of two forms.
struct Listing {
    QString channelId;
    UtcTime start;
    std::optional<UtcTime> stop;
    // Server wall-clock time, not UTC; it needs offsetMin before it can be compared with start.
    std::optional<UtcTime> endText;
    // Minutes the server clock is ahead of UTC, so UTC is wall time minus this: 20:00 at 120 gives
    // 18:00.
    std::optional<qint64> offsetMin;
    QString title;
    std::optional<QString> description;
    std::optional<bool> hasArchive;
    std::optional<QString> serverStartText;
};

// The listings of a reply in the order they are to be read.
std::vector<Json> listingsOf(const Json &reply)
{
    if (reply.is_array())
        return std::vector<Json>(reply.begin(), reply.end());
    const Json *listings = jsonMember(reply, "epg_listings");
    if (!listings)
        return {};
    if (listings->is_array())
        return std::vector<Json>(listings->begin(), listings->end());
    if (!listings->is_object())
        return {};
    // Keys that are all numbers are read in numeric order, else in reply order.
    std::vector<std::pair<qint64, Json>> numbered;
    // The first key that is not a number ends the scan and leaves numbered incomplete; it is then
    // ignored and the object is walked again. Numeric order puts key "2" before "10", which text
    // order would reverse.
    bool allNumbers = true;
    for (auto it = listings->begin(); it != listings->end() && allNumbers; ++it) {
        bool ok = false;
        const qint64 n = QString::fromStdString(it.key()).toLongLong(&ok);
        allNumbers = ok;
        numbered.emplace_back(n, it.value());
    }
    std::vector<Json> out;
    if (allNumbers) {
        std::stable_sort(numbered.begin(), numbered.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (auto &[n, value] : numbered)
            out.push_back(std::move(value));
    } else {
        for (const Json &value : *listings)
            out.push_back(value);
    }
    return out;
}

QString trimmedText(const Json *value) { return jsonText(value).value_or(QString()).trimmed(); }

std::optional<Listing> readListing(const Json &element, const QString &defaultChannelId,
                                   std::optional<qint64> serverOffsetMin)
{
    // An element that is not an object reads as an empty row, which has no start and is therefore
    // dropped further down. The static keeps the reference valid for the whole call.
    static const Json empty = Json::object();
    const Json &row = element.is_object() ? element : empty;
    Listing l;
    l.channelId = trimmedText(jsonMember(row, "channel_id"));
    if (l.channelId.isEmpty())
        l.channelId = defaultChannelId.trimmed();
    if (l.channelId.isEmpty())
        return std::nullopt;
    const Json *startText = jsonMember(row, "start");
    const std::optional<UtcTime> timestamp = jsonEpochSeconds(jsonMember(row, "start_timestamp"));
    const std::optional<UtcTime> startWall = parseXtreamDateTime(startText);
    // The caller's offset wins when it is within the limit in either direction; 10081 or -10081
    // falls back to the row's own pair of start values.
    if (serverOffsetMin && std::llabs(*serverOffsetMin) <= kMaxCallerServerOffsetMin)
        l.offsetMin = serverOffsetMin;
    else
        l.offsetMin = serverUtcOffsetMin(startText, jsonMember(row, "start_timestamp"));
    // The timestamp needs no offset, so it is preferred; the wall-clock text counts only when an
    // offset is known.
    if (timestamp)
        l.start = *timestamp;
    else if (startWall && l.offsetMin)
        l.start = addSaturated(*startWall, Micros(-*l.offsetMin * kMicrosPerMinute));
    else
        return std::nullopt;

    const QString title = trimmedText(jsonMember(row, "title"));
    const QString description = trimmedText(jsonMember(row, "description"));
    // Base64 has no space in its alphabet, so a space inside either trimmed field marks both as
    // plain text. Otherwise both are decoded.
    if (title.contains(QLatin1Char(' ')) || description.contains(QLatin1Char(' '))) {
        l.title = title;
        if (!description.isEmpty())
            l.description = description;
    } else {
        l.title = decodeBase64Text(title).trimmed();
        const QString decoded = decodeBase64Text(description).trimmed();
        if (!decoded.isEmpty())
            l.description = decoded;
    }
    l.stop = jsonEpochSeconds(jsonMember(row, "stop_timestamp"));
    l.endText = parseXtreamDateTime(jsonMember(row, "end"));
    if (jsonMember(row, "has_archive"))
        l.hasArchive = jsonBool(jsonMember(row, "has_archive"));
    // The server's text is kept unchanged, but only when it parsed as a date.
    if (startWall)
        l.serverStartText = jsonText(startText);
    return l;
}

} // namespace

QList<Programme> parseXtreamEpgListings(const Json &reply, const QString &defaultChannelId,
                                        std::optional<qint64> serverOffsetMin)
{
    std::vector<Listing> listings;
    for (const Json &element : listingsOf(reply)) {
        if (std::optional<Listing> l = readListing(element, defaultChannelId, serverOffsetMin))
            listings.push_back(std::move(*l));
    }
    // Must come before the loop, which looks at the next element for a missing stop. Stability
    // lets the earliest repeat in the reply win.
    std::stable_sort(listings.begin(), listings.end(),
                     [](const Listing &a, const Listing &b) { return a.start < b.start; });
    QList<Programme> out;
    QSet<QString> seen;
    for (size_t i = 0; i < listings.size(); ++i) {
        const Listing &l = listings[i];
        std::optional<UtcTime> stop = l.stop;
        if (!stop && l.endText && l.offsetMin)
            stop = addSaturated(*l.endText, Micros(-*l.offsetMin * kMicrosPerMinute));
        // Last resort after the stop timestamp and the end text: a listing at 18:00 followed by
        // one at 19:00 ends at 19:00. An equal start gives no stop.
        if (!stop && i + 1 < listings.size() && listings[i + 1].start > l.start)
            stop = listings[i + 1].start;
        if (!stop || !(l.start < *stop))
            continue;
        // The title goes last so that a "|" inside it cannot be confused with the separators
        // between the numbers.
        const QString identity = QString::number(microsSinceEpoch(l.start)) + QLatin1Char('|') +
                                 QString::number(microsSinceEpoch(*stop)) + QLatin1Char('|') + l.title;
        if (seen.contains(identity))
            continue;
        seen.insert(identity);
        out.append(Programme({.xmlId = l.channelId,
                              .startUtc = l.start,
                              .stopUtc = *stop,
                              .title = l.title,
                              .descr = l.description,
                              .hasArchive = l.hasArchive,
                              .serverStartText = l.serverStartText}));
    }
    return out;
}

// The text and token parameters are taken by value because the coroutine may outlive the caller's
// arguments; client is a reference and must live until the request is done.
QCoro::Task<QList<Programme>> loadNowNextListings(XtreamClient &client, QString streamId, CancelToken cancel,
                                                  std::optional<qint64> serverOffsetMin, QString defaultChannelId)
{
    auto task = client.getJson(
        QStringLiteral("get_short_epg"),
        {{QStringLiteral("stream_id"), streamId}, {QStringLiteral("limit"), QStringLiteral("4")}}, cancel);
    const Json reply = co_await std::move(task);
    co_return parseXtreamEpgListings(reply, defaultChannelId, serverOffsetMin);
}

QCoro::Task<QList<Programme>> XtreamClient::fetchShortEpg(QString streamId, std::optional<qint64> serverOffsetMin,
                                                          QString defaultChannelId)
{
    auto task = getJson(QStringLiteral("get_simple_data_table"), {{QStringLiteral("stream_id"), streamId}});
    const Json reply = co_await std::move(task);
    co_return parseXtreamEpgListings(reply, defaultChannelId, serverOffsetMin);
}

} // namespace torvel
