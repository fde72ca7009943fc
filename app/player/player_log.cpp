#include "player/player_log.h"

#include "frame/log.h"
#include "frame/redact.h"

namespace torvel {

QString redactPlayerText(const QString &text) { return redactForLog(text); }

void writePlayerLog(const QString &line) { logLine(line); }

QString playerErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace torvel
