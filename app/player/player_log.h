#pragma once
// Log output of the playback engine. Every line and every failure text is
// redacted first: stream addresses carry credentials.

#include <QString>

namespace torvel {

QString redactPlayerText(const QString &text);
void writePlayerLog(const QString &line);

} // namespace torvel
