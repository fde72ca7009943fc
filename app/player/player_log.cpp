#include "player/player_log.h"

#include "frame/log.h"
#include "frame/redact.h"

#include <QList>
#include <QMutex>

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
    QMutexLocker lock(&scopesMutex());
    QStringList secrets;
    for (const PlaybackSecretScope *scope : livingScopes())
        secrets += scope->secrets();
    return secrets;
}

} // namespace

PlaybackSecretScope::PlaybackSecretScope(QStringList secrets) : secrets_(std::move(secrets))
{
    secrets_.removeAll(QString());
    secrets_.removeDuplicates();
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
