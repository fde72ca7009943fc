#include "frame/log.h"

#include "frame/redact.h"

#include <QDebug>
#include <QMutex>

#include <algorithm>
#include <vector>

namespace torvel {

QString failureText(std::exception_ptr failure)
{
    try {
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

} // namespace

void logLine(const QString &line)
{
    const QString redacted = redactForLog(line);
    {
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
