#include "player/player_log.h"

#include "frame/log.h"
#include "frame/redact.h"

namespace torvel {

QString redactPlayerText(const QString &text) { return redactForLog(text); }

void writePlayerLog(const QString &line) { logLine(line); }

} // namespace torvel
