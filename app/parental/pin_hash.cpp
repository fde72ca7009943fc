/*
 * Turns typed text into a four-digit PIN and a PIN into a storable text, and checks a PIN against
 * that text. Hashing and checking share one key derivation on the thread pool, so both are
 * coroutines. A check takes salt and iterations from the stored text, so hashes made with another
 * iteration count still verify.
 */
#include "parental/pin_hash.h"

#include "frame/async/pool_run.h"
#include "frame/credential_crypto.h"
#include "frame/text_scan.h"

#include <QList>

namespace torvel {

std::optional<QString> readFourDigitPin(const QString &text)
{
    QString digits = text;
    for (QChar &c : digits)
        c = QChar(text::asciiDigitOf(c.unicode()));
    // The view points into the local copy, which must outlive it. Only outer space goes: " 0412 "
    // gives "0412", while "12 34" keeps five characters and is refused.
    const QStringView pin = text::trimmed(digits);
    if (pin.size() != 4)
        return std::nullopt;
    for (const QChar c : pin) {
        if (!text::isAsciiDigit(c.unicode()))
            return std::nullopt;
    }
    return pin.toString();
}

QString encodeBase64UrlNoPadding(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QByteArray> decodeBase64UrlLenient(QStringView text)
{
    if (!isBase64UrlPartText(text))
        return std::nullopt;
    return base64UrlDecode(text.toLatin1());
}

std::optional<PinHashParts> parsePinHash(QStringView text)
{
    if (text.isEmpty() || !isValidPinHashText(text))
        return std::nullopt;
    // The fixed indexes rely on the format check above: scheme, iterations, salt, key.
    const QList<QStringView> parts = text.split(u'$');
    auto salt = decodeBase64UrlLenient(parts[2]);
    auto hash = decodeBase64UrlLenient(parts[3]);
    if (!salt || salt->size() < kPinSaltBytes || !hash || hash->size() != kPinKeyBytes)
        return std::nullopt;
    return PinHashParts{parts[1].toInt(), std::move(*salt), std::move(*hash)};
}

QCoro::Task<QByteArray> derivePbkdf2Key(QString password, QByteArray salt, int iterations)
{
    // The job owns its bytes, so the pool thread touches nothing of the waiting coroutine.
    auto derive = [password = password.toUtf8(), salt = std::move(salt), iterations] {
        return pbkdf2HmacSha256(password, salt, iterations, kPinKeyBytes);
    };
    auto task = runOnPool(std::move(derive));
    co_return co_await std::move(task);
}

PinHasher::PinHasher() : PinHasher(kPinHashIterations, secureRandomBytes) {}

PinHasher::PinHasher(int iterations, RandomSource random) : iterations_(iterations), random_(std::move(random)) {}

QCoro::Task<QString> hashPin(const PinHasher &hasher, QString pin)
{
    // The hasher is read before the first suspension, so the reference need not stay valid while
    // the key is computed.
    const QByteArray salt = hasher.randomBytes(kPinSaltBytes);
    const int iterations = hasher.iterations();
    auto task = derivePbkdf2Key(std::move(pin), salt, iterations);
    const QByteArray key = co_await std::move(task);
    co_return kPinHashScheme.toString() + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$') +
        encodeBase64UrlNoPadding(salt) + QLatin1Char('$') + encodeBase64UrlNoPadding(key);
}

QCoro::Task<bool> verifyPinHash(QString pin, QString stored)
{
    const std::optional<PinHashParts> parts = parsePinHash(stored);
    // An unreadable stored text counts as a wrong PIN, and no key is derived.
    if (!parts)
        co_return false;
    auto task = derivePbkdf2Key(std::move(pin), parts->salt, parts->iterations);
    const QByteArray key = co_await std::move(task);
    co_return constantTimeEquals(key, parts->hash);
}

} // namespace torvel
