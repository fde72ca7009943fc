/*
 * Guards one phone's pairing with a random token and a six-digit code, either of which claim
 * accepts. Wrong claims count against their peer and against a shared round; a full round replaces
 * both secrets or, at the last, ends the session. A right claim ties the session to its peer and
 * issues the id that checkSession compares. No timer runs here: expiry takes effect when a call
 * reaches endReason.
 */
#include "lan/pairing_session.h"

#include "frame/credential_crypto.h"
#include "sources/input_validation.h"

#include <QRegularExpression>

namespace torvel {

SecureRandomBytes systemSecureRandom()
{
    return [](int count) { return secureRandomBytes(count); };
}

QString base64UrlUnpadded(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QString> normalizeTypedCode(const QString &typed)
{
    if (typed.size() > 64)
        return std::nullopt;
    const QString digits = stripBidiMarks(toAsciiDigits(typed));
    QString kept;
    kept.reserve(digits.size());
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        if (isInputWhiteSpace(c) || u == u'-' || (u >= 0x2010 && u <= 0x2015) || u == 0x2212)
            continue;
        kept.append(c);
    }
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    if (!sixDigits.match(kept).hasMatch())
        return std::nullopt;
    return kept;
}

namespace {

bool sameTextConstantTime(const QString &given, const QString &stored)
{
    return constantTimeEquals(given.toUtf8(), stored.toUtf8());
}

} // namespace

PairingSession::PairingSession(std::shared_ptr<TimerClock> clock, SecureRandomBytes random, QObject *parent)
    : QObject(parent), clock_(std::move(clock)), random_(std::move(random))
{
    createdAt_ = clock_->nowMs();
    expiresAt_ = createdAt_ + kLifetimeMs;
    token_ = drawToken({});
    code_ = drawCode({});
}

QString PairingSession::drawToken(const QString &previous)
{
    for (;;) {
        QString next = base64UrlUnpadded(random_(16));
        if (next != previous)
            return next;
    }
}

QString PairingSession::drawCode(const QString &previous)
{
    for (;;) {
        const QByteArray b = random_(3);
        const quint32 n = (quint32(quint8(b[0])) << 16) | (quint32(quint8(b[1])) << 8) | quint32(quint8(b[2]));
        // Three bytes give 0 to 16,777,215. Values from 16,000,000 up are drawn again so that each
        // code has exactly 16 values leading to it; otherwise codes up to 777215 would come up
        // more often. For example, 7,000,042 gives 000042.
        if (n >= 16'000'000)
            continue;
        QString next = QStringLiteral("%1").arg(n % 1'000'000, 6, 10, QLatin1Char('0'));
        if (next != previous)
            return next;
    }
}

std::optional<SessionEnd> PairingSession::endReason()
{
    if (!end_ && clock_->nowMs() >= expiresAt_)
        endWith(SessionEnd::expired);
    return end_;
}

qint64 PairingSession::remainingMs()
{
    if (endReason())
        return 0;
    return std::max<qint64>(0, expiresAt_ - clock_->nowMs());
}

void PairingSession::endWith(SessionEnd end)
{
    if (end_)
        return;
    // Set before the signal, so a slot that asks endReason already sees the end. The first end
    // stays; later ones change nothing.
    end_ = end;
    if (!endAnnounced_) {
        endAnnounced_ = true;
        if (!eventsClosed_)
            emit ended(end);
    }
}

ClaimResult PairingSession::claim(const QString &peer, const std::optional<QString> &code,
                                  const std::optional<QString> &token)
{
    if (const auto end = endReason())
        return *end == SessionEnd::tooManyFailures ? ClaimResult::closed : ClaimResult::expired;
    const qint64 now = clock_->nowMs();
    // Comes before the secrets are compared: a blocked peer is refused even with the right code,
    // and its attempt is not counted.
    if (const auto it = blockedUntil_.constFind(peer); it != blockedUntil_.cend()) {
        if (now < it.value())
            return ClaimResult::blocked;
        blockedUntil_.erase(it);
    }
    const bool tokenMatches = token && sameTextConstantTime(*token, token_);
    bool codeMatches = false;
    if (code) {
        if (const auto digits = normalizeTypedCode(*code))
            codeMatches = sameTextConstantTime(*digits, code_);
    }
    if (!tokenMatches && !codeMatches)
        return recordFailure(peer);
    // A right secret from a second peer is no failure and counts towards no limit.
    if (claimedPeer_ && *claimedPeer_ != peer)
        return ClaimResult::inUse;
    const bool first = !claimedPeer_.has_value();
    claimedPeer_ = peer;
    // The same peer may claim again; the new id replaces the old one, which checkSession then
    // refuses.
    sessionId_ = base64UrlUnpadded(random_(24));
    if (first && !eventsClosed_)
        emit claimed();
    return ClaimResult::ok;
}

qint64 PairingSession::blockedForMs(const QString &peer)
{
    if (endReason())
        return 0;
    const auto it = blockedUntil_.constFind(peer);
    return it == blockedUntil_.cend() ? 0 : std::max<qint64>(0, it.value() - clock_->nowMs());
}

ClaimResult PairingSession::recordFailure(const QString &peer)
{
    const int count = ++failuresByPeer_[peer];
    // The fifth wrong claim of a peer starts its block. The block is as long as a session's whole
    // life, so it does not run out before this session expires.
    if (count >= kFailuresToBlock)
        blockedUntil_.insert(peer, clock_->nowMs() + kBlockMs);
    if (++roundFailures_ < kFailuresPerRound)
        return ClaimResult::bad;
    // Ten wrong claims from all peers together fill a round. The first two full rounds rotate the
    // secrets and the third closes the session, so 30 wrong claims end it if renewCode never
    // restarts a round.
    if (++rotations_ >= kRoundsToClose) {
        endWith(SessionEnd::tooManyFailures);
        return ClaimResult::closed;
    }
    rotate();
    return ClaimResult::bad;
}

void PairingSession::rotate()
{
    // The claimed peer and its session id are kept, so a phone that has already paired goes on
    // working with new secrets.
    token_ = drawToken(token_);
    code_ = drawCode(code_);
    roundFailures_ = 0;
    failuresByPeer_.clear();
    if (!eventsClosed_)
        emit rotated();
}

bool PairingSession::checkSession(const QString &peer, const QString &sessionId)
{
    return !endReason() && checkSessionAfterEnd(peer, sessionId);
}

bool PairingSession::checkSessionAfterEnd(const QString &peer, const QString &sessionId) const
{
    if (!sessionId_ || !claimedPeer_ || *claimedPeer_ != peer)
        return false;
    return sameTextConstantTime(sessionId, *sessionId_);
}

void PairingSession::renewCode()
{
    if (endReason())
        return;
    rotate();
}

void PairingSession::markDone()
{
    // A due expiry is applied first, so a session past its time ends as expired, not done.
    if (!endReason())
        endWith(SessionEnd::done);
}

void PairingSession::cancel()
{
    if (!endReason())
        endWith(SessionEnd::cancelled);
}

} // namespace torvel
