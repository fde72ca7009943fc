#pragma once

// The application's log. Every line passes through the redactor and goes to
// the debug output as plain text, one call a line. Safe to call from any
// thread.

#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

namespace torvel {

// Redacts `line` and writes it to the debug output.
void logLine(const QString &line);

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
