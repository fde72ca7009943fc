#pragma once

// The application's log. Every line passes through the redactor, then loses
// every secret known this run (see rememberKnownSecret), and goes to the
// debug output as plain text, one call a line; the last lines are kept in a
// small in-memory ring for the diagnostics report. Safe to call from any
// thread.

#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

namespace torvel {

// Redacts `line` and writes it to the debug output and the ring.
void logLine(const QString &line);

// How many lines the ring keeps.
inline constexpr int kLogRingLines = 200;

// The last `count` lines written through logLine (redacted), oldest first;
// fewer when fewer were written.
QStringList recentLogLines(int count = 30);

// Secrets handed out or stored this run (the credential store calls it for
// every secret it reads or writes). Kept in memory only, never written
// anywhere. Secrets of 4 characters or more are masked in every later log
// line, raw or percent-encoded, in any letter case; shorter ones would mask
// ordinary letters and are kept for the report's candidates only.
void rememberKnownSecret(const QString &secret);
// Every secret remembered so far, in the order first seen.
QStringList knownSecrets();

// The text of a caught failure for a log line: the what() text of a
// std::exception, else "unknown error".
QString failureText(std::exception_ptr failure);

// Collects every line written through logLine (after redaction) while it
// lives, from any thread; the lines still reach the debug output. Captures
// may nest: each one sees every line written during its own lifetime.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture &) = delete;
    ScopedLogCapture &operator=(const ScopedLogCapture &) = delete;

    // The lines collected so far, oldest first.
    QStringList lines() const;
    // Drops the lines collected so far.
    void clear();

    struct State; // internal

private:
    std::unique_ptr<State> state_;
};

} // namespace torvel
