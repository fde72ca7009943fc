#pragma once
// Reading an Xtream login reply: whether the panel accepts the login, the
// account it describes and the server's clock; and the estimate of the
// device clock's offset from the server's.

#include "frame/clock.h"
#include "frame/json.h"
#include "sources/playlist.h"

#include <QString>

#include <optional>

namespace torvel {

// The result of XtreamClient::login.
struct XtreamLogin {
    QString baseUrl; // where the login succeeded (the client's base afterwards)
    AccountInfo account;
    bool https = false; // true when it succeeded only at the https form of the address

    bool operator==(const XtreamLogin &) const = default;
    // "XtreamLogin(<base>, AccountInfo(...), https: false)".
    QString toString() const;
};

// The account of an accepted login. Throws XtreamAuthRejectedError ("auth"
// not 1), XtreamAccountStatusError (expired, banned or disabled) or
// XtreamUnexpectedResponseError ("login: JSON array (n items)", "login: no
// user_info").
AccountInfo parseXtreamLogin(const Json &value, std::optional<UtcTime> fetchedAt);
// The account fields of a reply; unreadable fields are absent. Never throws.
AccountInfo accountInfoFromLogin(const Json &value, std::optional<UtcTime> fetchedAt);

// The server's wall-clock reading "yyyy-m-d h:mm[:ss]" (date and time
// separated by a blank or "T", anything after it ignored) taken as UTC;
// none for a text that does not match or names no real time.
std::optional<UtcTime> parseXtreamDateTime(const Json *value);
// The server's offset from UTC in minutes, rounded to a quarter hour, from
// its wall time and its true time; none beyond 14 hours either way.
std::optional<qint64> serverUtcOffsetMin(const Json *timeNow, const Json *timestampNow);

// The new clock skew in ms when it differs from the stored one by 2 s or
// more; none otherwise or when the server time is not plausible. fetchedAt
// was stamped by a clock that already held skewAtFetchMs.
std::optional<long long> estimateServerClock(long long storedSkewMs, long long skewAtFetchMs, UtcTime fetchedAt,
                                             UtcTime serverTimestampNow);

} // namespace torvel
