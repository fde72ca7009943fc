#include "player/player_log.h"

#include <QDebug>
#include <QRegularExpression>

namespace torvel {

QString redactPlayerText(const QString &text)
{
    // Until the application's log redactor is wired in, keep only the scheme
    // and host of every address: user information, paths (which carry user
    // and password segments) and queries are dropped.
    static const QRegularExpression address(
        QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]{0,31}://)(?:[^/\s?#@]*@)?([^/\s?#]*)[^\s]*)"));
    QString out = text;
    out.replace(address, QStringLiteral("\\1\\2/***"));
    return out;
}

void writePlayerLog(const QString &line)
{
    qDebug().noquote() << redactPlayerText(line);
}

} // namespace torvel
