/*
 * Masks the login values of running playbacks in text before it reaches the log. A scope works out
 * the encoded forms of its secrets once, then joins a process-wide list. Redaction gathers the
 * secrets of the listed scopes and passes them on with the text, while one mutex guards the list
 * across threads.
 */
#include "player/player_log.h"

#include "data/stream_login.h"
#include "frame/log.h"
#include "frame/redact.h"

#include <QList>
#include <QMutex>
#include <QUrl>

namespace torvel {

namespace {

QMutex &scopesMutex()
{
    static QMutex mutex;
    return mutex;
}

QList<const PlaybackSecretScope *> &livingScopes()
{
    static QList<const PlaybackSecretScope *> scopes;
    return scopes;
}

QStringList livingSecrets()
{
    // The lock covers only the copying; the masking then works on the returned list.
    QMutexLocker lock(&scopesMutex());
    QStringList secrets;
    for (const PlaybackSecretScope *scope : livingScopes())
        secrets += scope->secrets();
    return secrets;
}

} // namespace

PlaybackSecretScope::PlaybackSecretScope(QStringList secrets) : secrets_(std::move(secrets))
{
    // Addresses carry the secrets percent-encoded, as path segments or as
    // form values.
    for (const QString &secret : QStringList(secrets_)) {
        QByteArray form = QUrl::toPercentEncoding(secret);
        secrets_ << encodeXtreamPathSegment(secret) << QString::fromLatin1(form);
        // The secret "a b" gives "a%20b" and here "a+b"; a plus sign of its own is already %2B by
        // now.
        form.replace("%20", "+");
        secrets_ << QString::fromLatin1(form);
    }
    secrets_.removeAll(QString());
    secrets_.removeDuplicates();
    // Registered last, so another thread finds the scope only with its list complete.
    QMutexLocker lock(&scopesMutex());
    livingScopes().append(this);
}

PlaybackSecretScope::~PlaybackSecretScope()
{
    QMutexLocker lock(&scopesMutex());
    livingScopes().removeOne(this);
}

QString redactPlayerText(const QString &text) { return redactWithSecrets(text, livingSecrets()); }

void writePlayerLog(const QString &line) { logLine(redactPlayerText(line)); }

} // namespace torvel
