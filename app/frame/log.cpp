/*
 * Cleans each log line, then hands it to the ring, to the live captures and to the debug output.
 * Secrets, ring and capture list are process-wide, each behind its own mutex, while every capture
 * guards its lines with a further one. A secret is masked only in lines logged after it was
 * remembered, since stored lines are not revisited.
 */
#include "frame/log.h"

#include "frame/redact.h"

#include <QDebug>
#include <QMutex>

#include <algorithm>
#include <deque>
#include <vector>

namespace torvel {

QString failureText(std::exception_ptr failure)
{
    try {
        // Rethrowing is how the type behind the pointer is found. The pointer must not be null, as
        // rethrowing a null one is undefined.
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

struct ScopedLogCapture::State {
    mutable QMutex mutex;
    QStringList lines;
};

namespace {

QMutex &capturesMutex()
{
    static QMutex mutex;
    return mutex;
}

std::vector<ScopedLogCapture::State *> &activeCaptures()
{
    static std::vector<ScopedLogCapture::State *> captures;
    return captures;
}

struct KnownSecretSet {
    QMutex mutex;
    QStringList secrets;
    // The forms of the maskable secrets, longest secret first.
    std::vector<SecretForms> forms;
};

KnownSecretSet &knownSecretSet()
{
    static KnownSecretSet set;
    return set;
}

struct LogRing {
    QMutex mutex;
    std::deque<QString> lines;
};

LogRing &logRing()
{
    static LogRing ring;
    return ring;
}

QString maskKnownSecrets(QString text)
{
    KnownSecretSet &set = knownSecretSet();
    QMutexLocker lock(&set.mutex);
    // Longest first matters when one secret contains another: masking "abcd" before "abcdef" would
    // leave "ef" readable.
    for (const SecretForms &forms : set.forms)
        text = forms.masked(text);
    return text;
}

} // namespace

void rememberKnownSecret(const QString &secret)
{
    if (secret.isEmpty())
        return;
    KnownSecretSet &set = knownSecretSet();
    QMutexLocker lock(&set.mutex);
    if (set.secrets.contains(secret))
        return;
    set.secrets.append(secret);
    if (secret.size() < kMinMaskedSecretLength)
        return;
    // Inserting before the first shorter secret keeps the list sorted: with sizes 9, 6 and 4, a
    // new 6 lands just before the 4.
    const auto at = std::find_if(set.forms.begin(), set.forms.end(),
                                 [&](const SecretForms &forms) { return forms.secretSize() < secret.size(); });
    set.forms.insert(at, SecretForms(secret));
}

QStringList knownSecrets()
{
    KnownSecretSet &set = knownSecretSet();
    QMutexLocker lock(&set.mutex);
    return set.secrets;
}

QStringList recentLogLines(int count)
{
    LogRing &ring = logRing();
    QMutexLocker lock(&ring.mutex);
    // Clamping makes a negative count give an empty list, and 30 asked of 5 stored lines give 5,
    // so the iterator below stays inside the ring.
    const qsizetype n = std::clamp<qsizetype>(count, 0, qsizetype(ring.lines.size()));
    QStringList lines;
    lines.reserve(n);
    for (auto it = ring.lines.end() - n; it != ring.lines.end(); ++it)
        lines.append(*it);
    return lines;
}

void logLine(const QString &line)
{
    // Done before the ring and capture locks are taken, so the secrets' lock is never held
    // together with them.
    const QString redacted = maskKnownSecrets(redactForLog(line));
    {
        LogRing &ring = logRing();
        QMutexLocker lock(&ring.mutex);
        ring.lines.push_back(redacted);
        while (ring.lines.size() > size_t(kLogRingLines))
            ring.lines.pop_front();
    }
    {
        // Held for the whole loop: a capture must take this lock to unregister, so no state can be
        // freed while it is being written. The order is always the list's mutex first, then the
        // state's.
        QMutexLocker lock(&capturesMutex());
        for (ScopedLogCapture::State *state : activeCaptures()) {
            QMutexLocker stateLock(&state->mutex);
            state->lines.append(redacted);
        }
    }
    qDebug().noquote() << redacted;
}

ScopedLogCapture::ScopedLogCapture() : state_(std::make_unique<State>())
{
    QMutexLocker lock(&capturesMutex());
    activeCaptures().push_back(state_.get());
}

ScopedLogCapture::~ScopedLogCapture()
{
    // Unregistering happens in the body, before the member holding the state is destroyed.
    QMutexLocker lock(&capturesMutex());
    auto &captures = activeCaptures();
    captures.erase(std::remove(captures.begin(), captures.end(), state_.get()), captures.end());
}

QStringList ScopedLogCapture::lines() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->lines;
}

void ScopedLogCapture::clear()
{
    QMutexLocker lock(&state_->mutex);
    state_->lines.clear();
}

} // namespace torvel
