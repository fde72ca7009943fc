#pragma once
// One visit's permission for one phone: the token of the QR code, the
// 6-digit code for typing, the claims that spend them, the limits on
// guessing, the session id the claiming phone then sends, and the end.

#include "frame/enum_table.h"
#include "frame/timer_clock.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

enum class SessionEnd { cancelled, done, expired, tooManyFailures };
TORVEL_ENUM_TABLE(SessionEnd, {cancelled, u"cancelled"}, {done, u"done"}, {expired, u"expired"},
                  {tooManyFailures, u"tooManyFailures"});

enum class ClaimResult { ok, bad, inUse, blocked, expired, closed };
TORVEL_ENUM_TABLE(ClaimResult, {ok, u"ok"}, {bad, u"bad"}, {inUse, u"inUse"}, {blocked, u"blocked"},
                  {expired, u"expired"}, {closed, u"closed"});

// `count` cryptographically secure random bytes.
using SecureRandomBytes = std::function<QByteArray(int count)>;
SecureRandomBytes systemSecureRandom();

// The six ASCII digits of a typed code: Arabic-Indic digits become ASCII,
// direction marks, white space, hyphens and dashes (U+2010 to U+2015, U+2212)
// go; none when the text is longer than 64 characters or the rest is not six
// digits.
std::optional<QString> normalizeTypedCode(const QString &typed);

// Base64url of the bytes without "=" padding.
QString base64UrlUnpadded(const QByteArray &bytes);

class PairingSession : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kLifetimeMs = 600'000;
    static constexpr qint64 kBlockMs = 600'000;
    static constexpr int kFailuresToBlock = 5;
    static constexpr int kFailuresPerRound = 10;
    static constexpr int kRoundsToClose = 3;

    explicit PairingSession(std::shared_ptr<TimerClock> clock, SecureRandomBytes random = systemSecureRandom(),
                            QObject *parent = nullptr);

    // Applies the expiry first.
    std::optional<SessionEnd> endReason();
    bool isEnded() { return endReason().has_value(); }
    qint64 remainingMs();

    QString token() const { return token_; }
    QString code() const { return code_; }
    std::optional<QString> sessionId() const { return sessionId_; }
    int rotations() const { return rotations_; }

    ClaimResult claim(const QString &peer, const std::optional<QString> &code, const std::optional<QString> &token);
    // How long the phone at `peer` is still refused for its wrong claims;
    // zero when it is not, or once the session ended. Counts nothing.
    qint64 blockedForMs(const QString &peer);
    bool checkSession(const QString &peer, const QString &sessionId);
    bool checkSessionAfterEnd(const QString &peer, const QString &sessionId) const;

    // The television's "New code": a new token and code, and a new round of
    // tries (the wrong claims counted so far are forgotten; a phone's block
    // stays until it ends). Announced as a rotation, but not counted as one
    // caused by wrong claims.
    void renewCode();
    void markDone();
    void cancel();
    // No event is sent after this.
    void closeEvents() { eventsClosed_ = true; }

signals:
    void claimed();
    void ended(torvel::SessionEnd end);
    void rotated();

private:
    QString drawToken(const QString &previous);
    QString drawCode(const QString &previous);
    ClaimResult recordFailure(const QString &peer);
    void rotate();
    void endWith(SessionEnd end);

    std::shared_ptr<TimerClock> clock_;
    SecureRandomBytes random_;
    qint64 createdAt_;
    qint64 expiresAt_;
    QString token_;
    QString code_;
    std::optional<QString> claimedPeer_;
    std::optional<QString> sessionId_;
    std::optional<SessionEnd> end_;
    bool endAnnounced_ = false;
    bool eventsClosed_ = false;
    int roundFailures_ = 0;
    int rotations_ = 0;
    QHash<QString, int> failuresByPeer_;
    QHash<QString, qint64> blockedUntil_;
};

} // namespace torvel
