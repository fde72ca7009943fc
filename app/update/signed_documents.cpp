/*
 * Turns signed text into checked values and picks the file that fits the device. Both document
 * parsers go through verifySignedDocument, which checks the envelope's shape and tag, reads the
 * payload, finds the key it names and checks the signature; the parsers then test the fields and
 * copy them into a struct. A refusal at any step comes back as an empty optional, so a caller
 * learns that a document was refused but not which rule it broke. The functions share constant
 * data only. Just the ABI query and the Android branch of selectUpdateFile wait for something.
 */
#include "update/signed_documents.h"

#include "frame/host_link.h"

#include <QRegularExpression>
#include <QSet>

#include <openssl/evp.h>

#include <memory>

namespace torvel {

namespace {

// The tag is the first part of the envelope and is covered by the signature, so a signed policy
// cannot be relabelled as a release, even if one key signed both kinds.
const QString releaseTag = QStringLiteral("TQR1");
const QString policyTag = QStringLiteral("TQP1");

bool isBase64UrlChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
}

bool isTagShape(QStringView part)
{
    if (part.size() != 4)
        return false;
    for (QChar c : part) {
        const char16_t u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

// The allowed characters leave out ":" and ",", so an id can never be confused with the separators
// of a key list.
bool isKeyId(QStringView id)
{
    if (id.isEmpty() || id.size() > 32)
        return false;
    for (QChar c : id) {
        if (!isBase64UrlChar(c))
            return false;
    }
    return true;
}

// A JSON integer (written without a point or exponent).
std::optional<qint64> integerMember(const JsonObject &object, std::string_view key)
{
    const Json *v = jsonMember(object, key);
    if (!v || !v->is_number_integer())
        return std::nullopt;
    // The parser stores non-negative integers as unsigned 64-bit values, and these pass
    // is_number_integer too. The limit must be tested before the cast: 9223372036854775808, one
    // above the qint64 maximum, would otherwise turn negative and slip under the callers' upper
    // limits.
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(u);
    }
    return v->get<qint64>();
}

std::optional<QString> textMember(const JsonObject &object, std::string_view key)
{
    const Json *v = jsonMember(object, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

// A member that is missing or null counts as absent.
bool isAbsent(const JsonObject &object, std::string_view key)
{
    const Json *v = jsonMember(object, key);
    return !v || v->is_null();
}

bool isNoteLanguage(const QString &name)
{
    if (name.size() < 2 || name.size() > 3)
        return false;
    for (QChar c : name) {
        if (c.unicode() < 'a' || c.unicode() > 'z')
            return false;
    }
    return true;
}

} // namespace

bool isLowerHexText(QStringView text, qsizetype length)
{
    if (text.size() != length)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f')))
            return false;
    }
    return true;
}

// The pointer refers into entries, so it holds only while the list lives and is not changed. An
// unknown id gives null.
const UpdateKey *UpdateKeyList::find(const QString &id) const
{
    for (const UpdateKey &key : entries) {
        if (key.id == id)
            return &key;
    }
    return nullptr;
}

std::optional<UpdateKeyList> parseUpdateKeyList(const QString &setting)
{
    UpdateKeyList list;
    QSet<QString> ids;
    // Splitting keeps empty items, and an empty item has no colon. That is how an empty setting, a
    // doubled comma and a trailing comma are all refused.
    for (const QString &item : setting.trimmed().split(QLatin1Char(','))) {
        const QString pair = item.trimmed();
        const qsizetype colon = pair.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return std::nullopt;
        const QString id = pair.left(colon);
        const QString keyText = pair.mid(colon + 1);
        // 32 bytes are 256 bits, which need 43 characters of 6 bits each (258 bits, the last two
        // unused). Only the whole pair is trimmed, so a space after the colon makes the key text
        // 44 long and the list is refused.
        const auto key = keyText.size() == 43 ? decodeBase64UrlStrict(keyText) : std::nullopt;
        if (!isKeyId(id) || !key || key->size() != 32 || ids.contains(id))
            return std::nullopt;
        ids.insert(id);
        list.entries.push_back({id, *key});
    }
    return list;
}

size_t qHash(const UpdateFile &file, size_t seed) noexcept
{
    // Each optional adds both its value and whether it is set, so a missing text and an empty one,
    // which compare as different, also feed different input to the hash. A field added to the hash
    // must take part in the comparison too.
    return qHashMulti(seed, file.abi.value_or(QString()), file.abi.has_value(), file.arch.value_or(QString()),
                      file.arch.has_value(), file.kind.value_or(QString()), file.kind.has_value(), file.url, file.size,
                      file.sha256, file.signerSha256.value_or(QString()), file.signerSha256.has_value());
}

QString ReleaseManifest::toString() const
{
    return QStringLiteral("ReleaseManifest(%1/%2 %3+%4, %5)").arg(platform, channel, version).arg(build).arg(kid);
}

std::optional<QByteArray> decodeBase64UrlStrict(QStringView text)
{
    for (QChar c : text) {
        if (!isBase64UrlChar(c))
            return std::nullopt;
    }
    // Four characters carry three bytes. A remainder of 1 holds only 6 bits, less than a byte, so
    // no encoder produces it. A 43-character key leaves 3 and gets one "=", an 86-character
    // signature leaves 2 and gets two.
    const qsizetype r = text.size() % 4;
    if (r == 1)
        return std::nullopt;
    QByteArray padded = text.toLatin1();
    padded.append(r == 2 ? "==" : r == 3 ? "=" : "");
    auto decoded =
        QByteArray::fromBase64Encoding(padded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // The last character can carry bits that belong to no byte: "AA" and "AB" both stand for a
    // single zero byte. Encoding the result again gives "AA", so "AB" is refused and each byte
    // string keeps one accepted spelling. Empty text passes as an empty array, so callers that
    // need content must check for it.
    const QByteArray again = decoded.decoded.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (again != text.toLatin1())
        return std::nullopt;
    return decoded.decoded;
}

bool verifyEd25519(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature)
{
    // The sizes are checked first because the calls below pass 32 and 64 as fixed lengths and
    // would read past a shorter array.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>(publicKey.data()), 32),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing and takes the message in one call.
    // The null tests come first, so a failed allocation or key import never reaches OpenSSL's
    // verify calls.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a match. A wrong signature gives 0 and other failures may give a negative
    // number, so testing for non-zero would accept errors.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.data()), 64,
                            reinterpret_cast<const unsigned char *>(message.data()),
                            static_cast<std::size_t>(message.size())) == 1;
}

std::optional<JsonObject> verifySignedDocument(const QString &envelope, const UpdateKeyList &keys, const QString &tag)
{
    if (envelope.isEmpty() || envelope.size() > maxEnvelopeLength)
        return std::nullopt;
    // The parts are views into the envelope, which must therefore outlive them. A dot is not a
    // base64url character, so a well-formed envelope splits into exactly three parts.
    const QList<QStringView> parts = QStringView(envelope).split(QLatin1Char('.'));
    if (parts.size() != 3 || !isTagShape(parts[0]))
        return std::nullopt;
    const auto payload = decodeBase64UrlStrict(parts[1]);
    const auto signature = decodeBase64UrlStrict(parts[2]);
    if (!payload || payload->isEmpty() || !signature || signature->size() != 64)
        return std::nullopt;
    if (parts[0] != tag)
        return std::nullopt;
    // nlohmann's parser refuses ill-formed UTF-8.
    const Json json = Json::parse(payload->constBegin(), payload->constEnd(), nullptr, false);
    // Exceptions are turned off in the parse call, so malformed JSON arrives here as a discarded
    // value instead of being thrown.
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    const JsonObject object = jsonMap(json);
    const auto v = integerMember(object, "v");
    const auto kid = textMember(object, "kid");
    // Comparing an empty optional with 1 counts as different, so a missing or non-integer "v" is
    // refused along with any other number.
    if (v != 1 || !kid)
        return std::nullopt;
    // The "kid" is read before the signature is checked, but it can only choose among the keys of
    // the given list. No payload field leaves this function until the check below has passed.
    const UpdateKey *key = keys.find(*kid);
    if (!key)
        return std::nullopt;
    // The signed message is the tag, a dot and the payload exactly as it was sent, still in
    // base64url. Rebuilding it from the parsed JSON could change spacing or member order and break
    // the signature.
    const QByteArray message = parts[0].toLatin1() + '.' + parts[1].toLatin1();
    if (!verifyEd25519(key->publicKey, message, *signature))
        return std::nullopt;
    return object;
}

bool isSecureDownloadUrl(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
           url.userInfo().isEmpty() && !url.hasFragment();
}

std::optional<UpdateFile> parseUpdateFile(const Json &value, const QString &platform)
{
    if (!value.is_object())
        return std::nullopt;
    const JsonObject object = jsonMap(value);
    UpdateFile file;
    const auto url = textMember(object, "url");
    if (!url)
        return std::nullopt;
    // Strict mode makes a malformed address invalid, where the default mode would try to repair
    // it.
    file.url = QUrl(*url, QUrl::StrictMode);
    if (!isSecureDownloadUrl(file.url))
        return std::nullopt;
    const auto size = integerMember(object, "size");
    if (!size || *size < 1 || *size > maxUpdateFileSize)
        return std::nullopt;
    file.size = *size;
    const auto sha256 = textMember(object, "sha256");
    if (!sha256 || !isLowerHexText(*sha256, 64))
        return std::nullopt;
    file.sha256 = *sha256;
    // An Android file needs a known ABI and returns here, so its arch, kind and signer members are
    // neither read nor checked.
    if (platform == QLatin1String("android")) {
        static const QStringList abis{QStringLiteral("armeabi-v7a"), QStringLiteral("arm64-v8a"),
                                      QStringLiteral("x86_64"), QStringLiteral("universal")};
        const auto abi = textMember(object, "abi");
        if (!abi || !abis.contains(*abi))
            return std::nullopt;
        file.abi = *abi;
        return file;
    }
    if (platform != QLatin1String("windows"))
        return std::nullopt;
    const auto arch = textMember(object, "arch");
    const auto kind = textMember(object, "kind");
    if (arch != QStringLiteral("x64") || kind != QStringLiteral("installer"))
        return std::nullopt;
    file.arch = *arch;
    file.kind = *kind;
    // A missing or null signer leaves the field unset. One that is present but malformed refuses
    // the file, so a damaged value is never taken for "no signer given".
    if (!isAbsent(object, "signer_sha256")) {
        const auto signer = textMember(object, "signer_sha256");
        if (!signer || !isLowerHexText(*signer, 64))
            return std::nullopt;
        file.signerSha256 = *signer;
    }
    return file;
}

std::optional<ReleaseManifest> parseReleaseManifest(const QString &envelope, const ReleaseKeyList &keys,
                                                    const QString &platform)
{
    if (platform != QLatin1String("windows") && platform != QLatin1String("android"))
        return std::nullopt;
    const auto object = verifySignedDocument(envelope, keys, releaseTag);
    if (!object)
        return std::nullopt;
    static const QRegularExpression versionShape(QStringLiteral("^[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}$"));
    ReleaseManifest m;
    m.envelope = envelope;
    const auto kid = textMember(*object, "kid");
    const auto docPlatform = textMember(*object, "platform");
    const auto channel = textMember(*object, "channel");
    const auto version = textMember(*object, "version");
    const auto build = integerMember(*object, "build");
    const auto published = textMember(*object, "published");
    // The document must name the platform the caller asked for, so a correctly signed manifest for
    // the other one is refused. "published" must be present and at most 64 characters long, but it
    // is neither parsed nor kept.
    if (!kid || docPlatform != platform || channel != QStringLiteral("stable") || !version ||
        !versionShape.match(*version).hasMatch() || !build || *build < 1 || *build > 999999 || !published ||
        published->size() > 64)
        return std::nullopt;
    m.kid = *kid;
    m.platform = platform;
    m.channel = *channel;
    m.version = *version;
    m.build = static_cast<int>(*build);
    if (!isAbsent(*object, "notes")) {
        // isAbsent has already ruled out a missing member, so this pointer is not null.
        const Json *notes = jsonMember(*object, "notes");
        if (!notes->is_object())
            return std::nullopt;
        for (const auto &[name, text] : notes->items()) {
            const QString language = QString::fromStdString(name);
            if (!isNoteLanguage(language) || !text.is_string())
                return std::nullopt;
            const QString note = QString::fromStdString(text.get<std::string>());
            if (note.size() > 2000)
                return std::nullopt;
            // The map sorts its keys, so the order is kept in a separate list. The test must come
            // before the insert, or no language would ever be added to that list.
            if (!m.notes.contains(language))
                m.noteLanguages.append(language);
            m.notes.insert(language, note);
        }
    }
    const Json *files = jsonMember(*object, "files");
    if (!files || !files->is_array() || files->empty() || files->size() > 8)
        return std::nullopt;
    for (const Json &entry : *files) {
        auto file = parseUpdateFile(entry, platform);
        // One bad entry refuses the whole manifest, rather than leaving a shorter list of files.
        if (!file)
            return std::nullopt;
        m.files.append(std::move(*file));
    }
    return m;
}

std::optional<UpdatePolicy> parseUpdatePolicy(const QString &envelope, const PolicyKeyList &keys,
                                              const QString &platform)
{
    const auto object = verifySignedDocument(envelope, keys, policyTag);
    if (!object)
        return std::nullopt;
    const auto kid = textMember(*object, "kid");
    const auto minBuild = integerMember(*object, "min_build");
    const auto issuedAt = integerMember(*object, "iat");
    // A minimum build of 0 is allowed here, while a release build starts at 1. The platform and
    // channel are compared as optionals, so a missing member counts as a mismatch.
    if (!kid || !minBuild || *minBuild < 0 || *minBuild > 999999 || !issuedAt ||
        textMember(*object, "platform") != platform || textMember(*object, "channel") != QStringLiteral("stable"))
        return std::nullopt;
    return UpdatePolicy{envelope, static_cast<int>(*minBuild), *issuedAt};
}

AbiQuery channelAbiQuery()
{
    return []() -> QCoro::Task<std::optional<QString>> {
        // A named awaiter: g++ 12 mishandles temporaries inside co_await.
        HostMessenger::Call call = HostMessenger().call("torvel/update", {"getAbi", channel::Value()});
        const channel::MethodReply reply = co_await call;
        // The text points into the reply, which has to stay alive until the copy below is made. A
        // reply of any other kind gives none, which selectUpdateFile then treats as a universal
        // device.
        const auto *text =
            reply.kind == channel::MethodReply::Kind::success ? reply.result.get<std::string>() : nullptr;
        if (!text)
            co_return std::nullopt;
        co_return QString::fromStdString(*text);
    };
}

QCoro::Task<std::optional<UpdateFile>> selectUpdateFile(const ReleaseManifest &manifest, const QString &platform,
                                                        AbiQuery abi)
{
    // This branch has no wait in it, so it can read the caller's manifest directly without a copy.
    if (platform == QLatin1String("windows")) {
        for (const UpdateFile &file : manifest.files) {
            if (file.arch == QStringLiteral("x64") && file.kind == QStringLiteral("installer"))
                co_return file;
        }
        co_return std::nullopt;
    }
    if (platform != QLatin1String("android"))
        co_return std::nullopt;
    // Copied before the wait: the caller's manifest may be gone by then.
    const QList<UpdateFile> files = manifest.files;
    std::optional<QString> answer;
    // With an empty query nothing is asked, and the answer stays unset.
    if (abi) {
        auto asking = abi();
        answer = co_await asking;
    }
    static const QStringList known{QStringLiteral("armeabi-v7a"), QStringLiteral("arm64-v8a"),
                                   QStringLiteral("x86_64")};
    // An answer outside the three known ABIs, such as "x86", becomes "universal", just like no
    // answer at all.
    const QString device = answer && known.contains(*answer) ? *answer : QStringLiteral("universal");
    for (const UpdateFile &file : files) {
        if (file.abi == device)
            co_return file;
    }
    // Reached when no file has the device's own ABI. A device answering "arm64-v8a" then gets a
    // universal file, but never one built for another ABI; if there is none, the result is empty.
    for (const UpdateFile &file : files) {
        if (file.abi == QStringLiteral("universal"))
            co_return file;
    }
    co_return std::nullopt;
}

} // namespace torvel
