// Temporary stand-in until the shared log redactor is available here: masks
// user information in addresses and the values of obvious secret query
// parameters and headers.
#include "frame/http_redact.h"

#include <QRegularExpression>

namespace torvel {

QString httpRedact(const QString &text)
{
    static const QRegularExpression userInfo(QStringLiteral("(://)[^/@\\s]+@"));
    static const QRegularExpression query(
        QStringLiteral("([?&](?:username|password|user|pass|pwd|token|auth|key|sig)=)[^&#\\s]*"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression header(QStringLiteral("((?:authorization|cookie)\\s*:\\s*)[^\\r\\n]*"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(userInfo, QStringLiteral("\\1***@"));
    out.replace(query, QStringLiteral("\\1***"));
    out.replace(header, QStringLiteral("\\1***"));
    return out;
}

} // namespace torvel
