#pragma once
// Field rules for everything a user (or a paired phone) types for a playlist:
// text cleaners, the outcome of one rule (`Validated`) and the rules for
// names, links and credentials. Rules never throw: every bad input ends as
// exactly one `InputIssue`.

#include "frame/enum_table.h"

#include <QString>

#include <optional>
#include <utility>

namespace torvel {

enum class InputIssue {
    required,
    tooLong,
    hasSpaces,
    notHttp,
    invalid,
    noHost,
    controlChars,
    badPort,
    userInfo,
};
// The name under which an issue travels in form field maps and over the
// local network ("required", "tooLong", ...).
TORVEL_ENUM_TABLE(InputIssue, {required, u"required"}, {tooLong, u"tooLong"}, {hasSpaces, u"hasSpaces"},
                  {notHttp, u"notHttp"}, {invalid, u"invalid"}, {noHost, u"noHost"}, {controlChars, u"controlChars"},
                  {badPort, u"badPort"}, {userInfo, u"userInfo"});

inline QString inputIssueName(InputIssue issue) { return enumText(issue); }
inline std::optional<InputIssue> inputIssueFromName(const QString &name) { return parseEnum<InputIssue>(name); }

// Outcome of one field rule: an accepted value, an issue, or neither (an
// optional field left empty).
template <typename T>
class Validated {
public:
    Validated() = default;
    static Validated accepted(T value) { return Validated(std::move(value), std::nullopt); }
    static Validated rejected(InputIssue issue) { return Validated(std::nullopt, issue); }
    static Validated empty() { return Validated(); }

    const std::optional<T> &value() const { return value_; }
    const std::optional<InputIssue> &issue() const { return issue_; }
    bool isAccepted() const { return value_.has_value(); }
    bool isEmpty() const { return !value_ && !issue_; }

    bool operator==(const Validated &) const = default;

private:
    Validated(std::optional<T> value, std::optional<InputIssue> issue) : value_(std::move(value)), issue_(issue) {}
    std::optional<T> value_;
    std::optional<InputIssue> issue_;
};

// ---- text cleaners -------------------------------------------------------

// Removes soft hyphen, Mongolian vowel separator, zero-width characters,
// word joiners / invisible operators and the byte order mark.
QString stripInvisibleChars(const QString &text);
// Removes left/right marks, embeddings, overrides and isolates.
QString stripBidiMarks(const QString &text);
// stripBidiMarks, then removes the code units 0 to 31 and 127.
QString cleanNameText(const QString &text);
// Arabic-Indic and Extended Arabic-Indic digits to "0".."9".
QString toAsciiDigits(const QString &text);

// Unicode White_Space and U+FEFF.
bool isInputWhiteSpace(QChar c);
// Unicode White_Space (and U+FEFF) at both ends removed.
QString trimInputText(const QString &text);
// True when the text holds a white-space character anywhere (tab, line
// breaks, space, no-break spaces, the Unicode space separators, U+FEFF).
bool hasInnerWhiteSpace(const QString &text);
// Number of Unicode code points.
qsizetype codePointLength(const QString &text);

// ---- field rules ---------------------------------------------------------

Validated<QString> validateHttpUrl(const QString &text);
Validated<QString> validateOptionalUrl(const QString &text);
Validated<QString> validatePlaylistName(const QString &name, const QString &fallback);
Validated<QString> validateCredential(const QString &text);

// ---- helpers -------------------------------------------------------------

// The lower-case scheme a typed address starts with, or none when the text
// has none (a colon that introduces a port or a password is no scheme).
std::optional<QString> detectUrlScheme(const QString &text);
bool isHttpLink(const QString &text);
// First characters of a user name followed by "***".
QString maskForDisplay(const QString &text);

} // namespace torvel
