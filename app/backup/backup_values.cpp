/*
 * Turns decoded JSON values and header texts of a backup into typed values. The overloads that
 * take a Json pointer go through stringOf, which gives null for an absent or non-text value, and
 * then hand the converted text to a parser or to the overload that takes text. The optional and
 * boolean readers report unusable input in their result, whereas decodeHeaderBase64 and
 * aesGcmDecrypt throw.
 */
#include "backup/backup_values.h"

#include "frame/async/pool_run.h"
#include "frame/credential_crypto.h"
#include "frame/uri.h"

namespace torvel {

namespace {

// The returned pointer refers into the Json value itself, so it is usable only while that value
// lives and is not changed.
const std::string *stringOf(const Json *value)
{
    return value && value->is_string() ? &value->get_ref<const std::string &>() : nullptr;
}

} // namespace

bool isItemKeyText(const QString &text)
{
    try {
        parseItemKey(text);
        return true;
    } catch (const ItemKeyFormatError &) {
        return false;
    }
}

bool isItemKeyText(const Json *value)
{
    const std::string *text = stringOf(value);
    return text && isItemKeyText(QString::fromStdString(*text));
}

std::optional<Section> sectionOfValue(const Json *value)
{
    const std::string *text = stringOf(value);
    return text ? parseSection(QString::fromStdString(*text)) : std::nullopt;
}

std::optional<MediaKind> mediaKindOfValue(const Json *value)
{
    const std::string *text = stringOf(value);
    return text ? parseMediaKind(QString::fromStdString(*text)) : std::nullopt;
}

bool isHttpUrl(const std::optional<QString> &text)
{
    // Absent and empty texts are turned away before the parser is asked.
    if (!text || text->isEmpty())
        return false;
    try {
        const auto url = parseUri(*text);
        if (!url)
            return false;
        const QString scheme = url->scheme().toLower();
        return (scheme == u"http" || scheme == u"https") && !url->host().isEmpty();
    } catch (...) {
        return false;
    }
}

bool isHttpUrl(const Json *value)
{
    const std::string *text = stringOf(value);
    return text && isHttpUrl(std::optional<QString>(QString::fromStdString(*text)));
}

std::optional<UtcMicros> backupDateTimeOf(const QString &text)
{
    // Whatever the parser throws becomes none, so one unreadable date does not end the reading of
    // a backup.
    try {
        return tryParseUtcTime(text);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<UtcMicros> backupDateTimeOf(const Json *value)
{
    const std::string *text = stringOf(value);
    return text ? backupDateTimeOf(QString::fromStdString(*text)) : std::nullopt;
}

QByteArray decodeHeaderBase64(const QString &text)
{
    // Latin-1 gives one byte per UTF-16 unit, so index i means the same place in both strings.
    // Units from 0x80 up are refused in the loop, before the converted bytes reach the decoder.
    QByteArray urlSafe = text.toLatin1();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x80)
            throw BackupBase64Error();
        if (c == u'+')
            urlSafe[i] = '-';
        else if (c == u'/')
            urlSafe[i] = '_';
    }
    auto bytes = base64UrlDecode(urlSafe);
    if (!bytes)
        throw BackupBase64Error();
    return std::move(*bytes);
}

QCoro::Task<QByteArray> aesGcmDecrypt(GcmSealedBox box, QByteArray associatedData, QByteArray key)
{
    // The closure takes over the box, the associated data and the key, so the work on the pool
    // thread holds its own data and does not reach into this coroutine's parameters.
    auto open = [box = std::move(box), associatedData = std::move(associatedData), key = std::move(key)] {
        // The tag is appended to the cipher text below, which loses the boundary between the two.
        // Checking the length first keeps it known: 20 encrypted bytes and a 16-byte tag become 36
        // bytes, the last 16 being the tag.
        if (box.tag.size() != kGcmTagBytes)
            throw CryptoError("AES-256-GCM needs a 16-byte tag");
        auto clear = aesGcmDecrypt(key, box.nonce, box.cipherText + box.tag, associatedData);
        if (!clear)
            throw CryptoError("AES-256-GCM authentication failed");
        return std::move(*clear);
    };
    auto task = runOnPool(std::move(open));
    co_return co_await std::move(task);
}

} // namespace torvel
