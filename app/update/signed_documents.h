#pragma once
// Signed update documents: the envelope (tag, base64url JSON payload,
// Ed25519 signature), the release manifest and its files, the update policy,
// the key lists they are checked with, and the choice of the file that fits
// this device. Pure parsing and checking: a document that breaks any rule is
// refused as a whole; nothing here throws or logs.

#include "frame/json.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace torvel {

// One public key of a list: its id (1 to 32 of A-Z a-z 0-9 _ -) and the 32
// bytes of an Ed25519 public key.
struct UpdateKey {
    QString id;
    QByteArray publicKey;
    friend bool operator==(const UpdateKey &, const UpdateKey &) = default;
};

// An ordered list of keys with unique ids.
struct UpdateKeyList {
    std::vector<UpdateKey> entries;
    const UpdateKey *find(const QString &id) const;
    friend bool operator==(const UpdateKeyList &, const UpdateKeyList &) = default;
};
using ReleaseKeyList = UpdateKeyList;
using PolicyKeyList = UpdateKeyList;

// A key list from its setting: comma-separated pairs of a key id, ":" and
// the key in base64url without padding (43 characters), spaces around the
// text and each pair ignored. None when any pair is malformed (an empty one
// too), an id repeats, or the list is empty.
std::optional<UpdateKeyList> parseUpdateKeyList(const QString &setting);

struct UpdateFile {
    std::optional<QString> abi;  // Android: armeabi-v7a, arm64-v8a, x86_64, universal
    std::optional<QString> arch; // Windows: x64
    std::optional<QString> kind; // Windows: installer
    QUrl url;
    qint64 size = 0;
    QString sha256;
    std::optional<QString> signerSha256; // Windows, when the installer must be signed
    friend bool operator==(const UpdateFile &, const UpdateFile &) = default;
};
size_t qHash(const UpdateFile &file, size_t seed = 0) noexcept;

struct ReleaseManifest {
    QString envelope;
    QString kid;
    QString platform;
    QString channel;
    QString version;
    int build = 0;
    QMap<QString, QString> notes;
    // The languages of the notes in the order the document lists them.
    QStringList noteLanguages;
    QList<UpdateFile> files;
    // The envelope is the manifest's identity.
    friend bool operator==(const ReleaseManifest &a, const ReleaseManifest &b) { return a.envelope == b.envelope; }
    QString toString() const;
};
inline size_t qHash(const ReleaseManifest &m, size_t seed = 0) noexcept { return ::qHash(m.envelope, seed); }

struct UpdatePolicy {
    QString envelope;
    int minBuild = 0;
    // The policy's issue time ("iat"), kept so that an older policy cannot
    // replace a newer one.
    qint64 issuedAt = 0;
    friend bool operator==(const UpdatePolicy &a, const UpdatePolicy &b) { return a.envelope == b.envelope; }
};
inline size_t qHash(const UpdatePolicy &p, size_t seed = 0) noexcept { return ::qHash(p.envelope, seed); }

inline constexpr int maxEnvelopeLength = 16384;
inline constexpr qint64 maxUpdateFileSize = 314572800;

// Exactly `length` characters 0-9 and a-f.
bool isLowerHexText(QStringView text, qsizetype length);

// Strict base64url without padding: one accepted text per byte string.
std::optional<QByteArray> decodeBase64UrlStrict(QStringView text);

// Pure Ed25519 (RFC 8032) over `message`; false on any error.
bool verifyEd25519(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);

// The payload object of an envelope with this tag, signed by the key its
// "kid" names. Checks run cheapest first; the signature is computed last.
std::optional<JsonObject> verifySignedDocument(const QString &envelope, const UpdateKeyList &keys, const QString &tag);

std::optional<ReleaseManifest> parseReleaseManifest(const QString &envelope, const ReleaseKeyList &keys,
                                                    const QString &platform);
std::optional<UpdatePolicy> parseUpdatePolicy(const QString &envelope, const PolicyKeyList &keys,
                                              const QString &platform);
std::optional<UpdateFile> parseUpdateFile(const Json &value, const QString &platform);
bool isSecureDownloadUrl(const QUrl &url);

// The device's ABI as the platform names it; none when it cannot tell.
using AbiQuery = std::function<QCoro::Task<std::optional<QString>>()>;
// Asks "getAbi" on the update channel of the host.
AbiQuery channelAbiQuery();

// Windows: the first x64 installer. Android: the first file of the device's
// ABI (an unknown answer counts as "universal"), else the first universal
// one.
QCoro::Task<std::optional<UpdateFile>> selectUpdateFile(const ReleaseManifest &manifest, const QString &platform,
                                                        AbiQuery abi = channelAbiQuery());

} // namespace torvel
