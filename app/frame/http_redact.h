#pragma once
// The redaction that every HTTP log line and error text goes through.

#include <QString>

namespace torvel {

QString httpRedact(const QString &text);

} // namespace torvel
