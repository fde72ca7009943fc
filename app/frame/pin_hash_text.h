#pragma once
// The stored form of the parental PIN hash, as a text rule shared by the
// settings store's validator, the parental-control service and the backup
// reader: four parts joined by "$", the scheme "pbkdf2-sha256", the
// iteration count in decimal, the base64url salt and the base64url key.

#include <QStringView>

namespace torvel {

inline constexpr QStringView kPinHashScheme = u"pbkdf2-sha256";
inline constexpr long long kPinHashMinIterations = 1000;
inline constexpr long long kPinHashMaxIterations = 1000000;

// True when the whole text is one to seven ASCII digits whose value lies in
// 1000 to 1000000 (so "0001000" counts, "+1000" and a trailing newline not).
bool isPinHashIterationsText(QStringView text);

// True when the whole text is one or more characters of the base64url
// alphabet (A-Z, a-z, 0-9, "-", "_") followed by at most two "=".
bool isBase64UrlPartText(QStringView text);

// True for the empty text (no PIN set); otherwise true when the text has
// exactly four "$"-separated parts: the scheme, an iteration part and two
// base64url parts as above. It does not decode the parts.
bool isValidPinHashText(QStringView text);

} // namespace torvel
