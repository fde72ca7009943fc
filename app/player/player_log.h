#pragma once
// Log output of the playback engine. Every line and every failure text is
// redacted first: stream addresses carry credentials.

#include <QString>

#include <exception>

namespace torvel {

QString redactPlayerText(const QString &text);
void writePlayerLog(const QString &line);
// The failure's own text (what() of a standard exception), not yet redacted.
QString playerErrorText(std::exception_ptr error);

} // namespace torvel
