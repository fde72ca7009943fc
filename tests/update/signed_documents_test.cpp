/*
 * Tests how signed release manifests and update policies are read, from the decoding of their text
 * up to the choice of a file for the device. The fixture tests start from a JSON document that is
 * accepted as it stands, change one thing, sign it with `envelope` and give it to the parser. The
 * fixture makes the keys and lists their public halves under r1, r2 and p1, the names that
 * documents put in their kid member. The decoder, the signature check and the key list also have
 * tests of their own, which need no fixture.
 */
#include "update/signed_documents.h"

#include "support/run_task.h"
#include "update/support/update_documents.h"

#include <gtest/gtest.h>

#include <memory>

namespace signed_documents_tests {

using torvel::Json;
using torvel::UpdateFile;
using torvel::UpdateKeyList;

using torvel::test::b64;
using torvel::test::envelope;
using torvel::test::TestKey;

// The values keep to every rule of a release file, so a test can replace one member and know what
// it changed. The test that reads a manifest back repeats several of them, such as the size 1234,
// so both places must change together.
Json windowsFile()
{
    return {{"arch", "x64"},
            {"kind", "installer"},
            {"url", "https://updates.example/torvel/1.2.3/setup.exe?sig=1"},
            {"size", 1234},
            {"sha256", std::string(64, 'a')},
            {"signer_sha256", std::string(64, 'b')}};
}
// An Android file carries an abi where a Windows file carries arch and kind. The abi is also part
// of the URL, so files made for different ABIs differ in both members.
Json androidFile(const std::string &abi)
{
    return {{"abi", abi},
            {"url", "https://updates.example/" + abi + ".apk"},
            {"size", 10},
            {"sha256", std::string(64, 'c')}};
}

// `Json::array` states that one file gives a list holding one object, not the bare object. The kid
// r1 means that the envelope has to be signed with the fixture's releaseKey to be accepted.
Json release(Json files = Json::array({windowsFile()}))
{
    return {{"v", 1},
            {"kid", "r1"},
            {"platform", "windows"},
            {"channel", "stable"},
            {"version", "1.2.3"},
            {"build", 4},
            {"published", "2026-12-01T10:00:00Z"},
            {"notes", {{"en", "Faster lists"}, {"fr", "Listes plus rapides"}, {"ar", "قوائم أسرع"}}},
            {"files", std::move(files)}};
}
// The kid p1 ties this document to policyKey. Its platform and channel are those of release(), so
// a policy sent under the release tag differs in its kind and not in its target.
Json policy()
{
    return {
        {"v", 1}, {"kid", "p1"}, {"min_build", 3}, {"iat", 1765000000}, {"platform", "windows"}, {"channel", "stable"}};
}

class SignedDocuments : public ::testing::Test {
protected:
    // The keys are declared further down but are built before this body runs, so their public
    // halves can be copied here. The test framework makes a new fixture for each test, and with it
    // new keys; a signature can therefore not be written into a test as a constant.
    SignedDocuments()
    {
        keys.entries = {{QStringLiteral("r1"), releaseKey.publicKey()},
                        {QStringLiteral("r2"), otherKey.publicKey()},
                        {QStringLiteral("p1"), policyKey.publicKey()}};
    }
    // `key` changes only who signs, while the kid in the payload stays as it is. That is how a
    // test signs with r2 a document that claims r1. Null means releaseKey. The result does not say
    // why a document was refused, so the payload should break one rule at a time.
    bool releaseAccepted(const Json &payload, const TestKey *key = nullptr)
    {
        return torvel::parseReleaseManifest(envelope(QStringLiteral("TQR1"), payload, key ? *key : releaseKey), keys,
                                            QStringLiteral("windows"))
            .has_value();
    }
    // The signer is fixed to policyKey, so a payload passed here must keep the kid p1 to be read.
    // An empty result means that the policy was refused.
    std::optional<torvel::UpdatePolicy> policyOf(const Json &payload)
    {
        return torvel::parseUpdatePolicy(envelope(QStringLiteral("TQP1"), payload, policyKey), keys,
                                         QStringLiteral("windows"));
    }

    TestKey releaseKey, otherKey, policyKey;
    UpdateKeyList keys;
};

TEST(SignedDocumentText, StrictBase64Url)
{
    // An empty text decodes to an empty array, which is a success and differs from nullopt. The
    // lengths are given with the bytes because a zero byte would otherwise end the literal. For
    // example, "_-8" stands for 63, 62 and 60, or 111111 111110 111100: the first 16 bits are ff
    // ef and the last two are zero, as required. In "AAF" the last two bits are 01, so the text is
    // refused.
    const std::pair<const char *, std::optional<QByteArray>> cases[] = {
        {"", QByteArray()},
        {"AA", QByteArray(1, '\0')},
        {"AAE", QByteArray("\0\x01", 2)},
        {"_-8", QByteArray("\xff\xef", 2)},
        {"AB", std::nullopt},    // bits beyond the byte
        {"AAF", std::nullopt},   // bits beyond the bytes
        {"AA==", std::nullopt},  // padding
        {"AAA=", std::nullopt},  // padding
        {"A", std::nullopt},     // length 1 mod 4
        {"AAAAA", std::nullopt}, // length 1 mod 4
        {"a+b/", std::nullopt},  // the other alphabet
        {"AA AA", std::nullopt}, // white space
    };
    for (const auto &[text, bytes] : cases)
        EXPECT_EQ(torvel::decodeBase64UrlStrict(QString::fromLatin1(text)), bytes) << text;
}

TEST(SignedDocumentText, Ed25519FollowsTheFirstRfc8032Vector)
{
    const QByteArray key = QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    const QByteArray sig = QByteArray::fromHex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
                                               "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
    // The vector signs the empty message, so a valid signature must also be accepted when there
    // are no message bytes at all.
    EXPECT_TRUE(torvel::verifyEd25519(key, QByteArray(), sig));
    EXPECT_FALSE(torvel::verifyEd25519(key, QByteArray("x"), sig));
    QByteArray flipped = sig;
    // One flipped bit is enough to break the signature; its length stays at 64 bytes, so the
    // refusal cannot come from a length check.
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    EXPECT_FALSE(torvel::verifyEd25519(key, QByteArray(), flipped));
    // A key one byte short must give false like any other failed check.
    EXPECT_FALSE(torvel::verifyEd25519(key.left(31), QByteArray(), sig));
}

TEST(SignedDocumentText, KeyListsFromTheirSetting)
{
    // 32 bytes become 43 base64url characters without padding, which is why cutting the key to 42
    // characters below makes it invalid.
    const QString key = QString::fromLatin1(b64(QByteArray(32, '\x07')));
    const auto list = torvel::parseUpdateKeyList(QStringLiteral("a:") + key + QStringLiteral(",B_-9:") + key);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->entries.size(), 2u);
    EXPECT_EQ(list->entries[1].id, QStringLiteral("B_-9"));
    EXPECT_EQ(list->entries[1].publicKey, QByteArray(32, '\x07'));
    // In order: an empty setting, an id used twice, an entry without a colon, a character not
    // allowed in an id, an id of 33 characters, a key one character short and a padded key. One
    // bad entry refuses the whole list: in the second case each entry would be valid alone.
    for (const QString &bad :
         {QString(), QStringLiteral("a:") + key + QStringLiteral(",a:") + key, QStringLiteral("a") + key,
          QStringLiteral("a.b:") + key, QString(33, QLatin1Char('k')) + QStringLiteral(":") + key,
          QStringLiteral("a:") + key.left(42), QStringLiteral("a:") + key + QStringLiteral("=")})
        EXPECT_FALSE(torvel::parseUpdateKeyList(bad)) << bad.toStdString();
}

TEST_F(SignedDocuments, AReleaseIsReadWithItsFilesAndNotes)
{
    const QString text = envelope(QStringLiteral("TQR1"), release(), releaseKey);
    const auto m = torvel::parseReleaseManifest(text, keys, QStringLiteral("windows"));
    ASSERT_TRUE(m);
    // The manifest keeps the signed text exactly as it came, so it can be stored and checked again
    // later.
    EXPECT_EQ(m->envelope, text);
    EXPECT_EQ(m->toString(), QStringLiteral("ReleaseManifest(windows/stable 1.2.3+4, r1)"));
    EXPECT_EQ(m->notes.value(QStringLiteral("ar")), QStringLiteral("قوائم أسرع"));
    ASSERT_EQ(m->files.size(), 1);
    const UpdateFile &f = m->files[0];
    EXPECT_EQ(f.arch, QStringLiteral("x64"));
    EXPECT_EQ(f.kind, QStringLiteral("installer"));
    EXPECT_EQ(f.abi, std::nullopt);
    EXPECT_EQ(f.url, QUrl(QStringLiteral("https://updates.example/torvel/1.2.3/setup.exe?sig=1")));
    EXPECT_EQ(f.size, 1234);
    EXPECT_EQ(f.signerSha256, QString(64, QLatin1Char('b')));

    // Equal files must have equal hashes. Clearing the signer alone must already make two files
    // unequal, so the optional member takes part in the comparison.
    UpdateFile other = f;
    EXPECT_EQ(qHash(other), qHash(f));
    other.signerSha256.reset();
    EXPECT_NE(other, f);
    // The signature is still valid here. The refusal comes from the platform asked for, which has
    // to match the one in the document.
    EXPECT_FALSE(torvel::parseReleaseManifest(text, keys, QStringLiteral("android"))) << "another platform";
    EXPECT_FALSE(torvel::parseReleaseManifest(text, keys, QStringLiteral("linux")));
}

TEST_F(SignedDocuments, TheEnvelopeIsCheckedBeforeItsContent)
{
    const QString good = envelope(QStringLiteral("TQR1"), release(), releaseKey);
    const QStringList parts = good.split(QLatin1Char('.'));
    const QByteArray payload = QByteArray::fromStdString(release().dump());
    struct Case {
        const char *name;
        QString text;
    };
    // `envelope` signs the tag together with the payload, so the cases with another tag carry a
    // correct signature over that tag; the tag itself has to be refused. The 63-byte signature is
    // valid base64url and wrong only in its length. In the last case an added space leaves the
    // JSON with the same meaning, so only the signature can reveal the change.
    const Case cases[] = {
        {"a release under the policy tag", envelope(QStringLiteral("TQP1"), release(), releaseKey)},
        {"a lower-case tag", envelope(QStringLiteral("tqr1"), release(), releaseKey)},
        {"a fourth part", good + QStringLiteral(".AA")},
        {"a padded payload", parts[0] + QStringLiteral(".") + parts[1] + QStringLiteral("==.") + parts[2]},
        {"a padded signature", good + QStringLiteral("==")},
        {"a signature of 63 bytes", parts[0] + QStringLiteral(".") + parts[1] + QStringLiteral(".") +
                                        QString::fromLatin1(b64(QByteArray(63, 'x')))},
        {"an empty payload", envelope(QStringLiteral("TQR1"), QByteArray(), releaseKey)},
        {"a payload that is not UTF-8",
         envelope(QStringLiteral("TQR1"), QByteArray("{\"v\":1,\"kid\":\"r1\xff\"}"), releaseKey)},
        {"a payload that is a list", envelope(QStringLiteral("TQR1"), Json::array({1}), releaseKey)},
        {"a changed payload",
         parts[0] + QStringLiteral(".") + QString::fromLatin1(b64(payload + ' ')) + QStringLiteral(".") + parts[2]},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(torvel::parseReleaseManifest(c.text, keys, QStringLiteral("windows"))) << c.name;

    Json v2 = release();
    v2["v"] = 2;
    Json vText = release();
    vText["v"] = "1";
    Json unknownKid = release();
    unknownKid["kid"] = "r9";
    EXPECT_FALSE(releaseAccepted(v2));
    EXPECT_FALSE(releaseAccepted(vText));
    EXPECT_FALSE(releaseAccepted(unknownKid));
    // Both keys are in the list, yet only the key named by the kid may verify the document. The
    // accepted case below, with the kid r2 and otherKey, shows that the other key was refused for
    // its name and not for being unusable.
    EXPECT_FALSE(releaseAccepted(release(), &otherKey)) << "signed by another key of the list than the kid names";
    Json byOther = release();
    byOther["kid"] = "r2";
    EXPECT_TRUE(releaseAccepted(byOther, &otherKey));

    // A policy under the release tag.
    EXPECT_FALSE(torvel::parseUpdatePolicy(envelope(QStringLiteral("TQR1"), policy(), policyKey), keys,
                                           QStringLiteral("windows")));
}

TEST_F(SignedDocuments, TheEnvelopeMayHoldUpTo16384Characters)
{
    // An ignored member makes the envelope exactly as long as the limit:
    // tag, dot, payload, dot, 86 signature characters.
    Json payload = release();
    payload["pad"] = "";
    // With a limit of 16,384 the payload has 16,292 characters left, which is 4,073 groups of four
    // and so 12,219 bytes. The limit less 92 must stay divisible by four, or the text would not
    // come out at exactly the limit.
    const std::size_t payloadBytes = (torvel::maxEnvelopeLength - 92) / 4 * 3;
    // The empty "pad" is added before measuring, so its name, quotes and comma are already
    // counted. Each "p" then adds exactly one byte, since it needs no escape in JSON.
    payload["pad"] = std::string(payloadBytes - payload.dump().size(), 'p');
    const QString text = envelope(QStringLiteral("TQR1"), payload, releaseKey);
    ASSERT_EQ(text.size(), torvel::maxEnvelopeLength);
    EXPECT_TRUE(torvel::parseReleaseManifest(text, keys, QStringLiteral("windows")));
    // One more payload byte gives 16,386 characters; 16,385 is no valid
    // base64url length, so one more character is a broken signature text.
    EXPECT_FALSE(torvel::parseReleaseManifest(text + QLatin1Char('A'), keys, QStringLiteral("windows")));
    payload["pad"] = payload["pad"].get<std::string>() + "p";
    EXPECT_FALSE(torvel::parseReleaseManifest(envelope(QStringLiteral("TQR1"), payload, releaseKey), keys,
                                              QStringLiteral("windows")));
}

TEST_F(SignedDocuments, EveryRuleOfARelease)
{
    // A discarded value is the sign to remove the member. Null cannot serve for that, because a
    // member that is null and a member that is missing are separate cases below.
    const auto with = [](const char *key, Json value) {
        Json r = release();
        if (value.is_discarded())
            r.erase(key);
        else
            r[key] = std::move(value);
        return r;
    };
    // Changes the only file of the release, so the outcome depends on that file alone.
    const auto withFile = [](const char *key, Json value) {
        Json f = windowsFile();
        if (value.is_discarded())
            f.erase(key);
        else
            f[key] = std::move(value);
        return release(Json::array({f}));
    };
    const Json removed = Json(Json::value_t::discarded);
    Json eight = Json::array(), nine = Json::array();
    for (int i = 0; i < 9; ++i) {
        if (i < 8)
            eight.push_back(windowsFile());
        nine.push_back(windowsFile());
    }
    // `payload` is the whole document before signing. Each one is signed with the right key, so a
    // refusal comes from the content and not from the envelope.
    struct Case {
        const char *name;
        Json payload;
        bool accepted;
    };
    // Limits are tested on both sides: 314,572,800 bytes, which is 300 times 1024 times 1024, is
    // accepted, and one byte more is refused. Numbers must be JSON integers, so 1234.0 and "1234"
    // are both refused. The signer and the notes may be missing or null, but a value of the wrong
    // type is refused and not taken as missing.
    const Case cases[] = {
        {"8 files", release(eight), true},
        {"9 files", release(nine), false},
        {"no files", release(Json::array()), false},
        {"files not a list", with("files", windowsFile()), false},
        {"an Android file in a Windows release", release(Json::array({windowsFile(), androidFile("universal")})),
         false},
        {"size 314,572,800", withFile("size", 314572800), true},
        {"size 314,572,801", withFile("size", 314572801), false},
        {"size 0", withFile("size", 0), false},
        {"size as a text", withFile("size", "1234"), false},
        {"size as a float", withFile("size", 1234.0), false},
        {"https with a query", withFile("url", "https://u.example/a?b=c"), true},
        {"a fragment", withFile("url", "https://u.example/a#b"), false},
        {"user information", withFile("url", "https://me@u.example/a"), false},
        {"http", withFile("url", "http://u.example/a"), false},
        {"no host", withFile("url", "https:///a"), false},
        {"upper-case sha256", withFile("sha256", std::string(64, 'A')), false},
        {"sha256 of 63", withFile("sha256", std::string(63, 'a')), false},
        {"no signer", withFile("signer_sha256", removed), true},
        {"a null signer", withFile("signer_sha256", nullptr), true},
        {"a signer that is a number", withFile("signer_sha256", 5), false},
        {"arch x86", withFile("arch", "x86"), false},
        {"kind zip", withFile("kind", "zip"), false},
        {"notes pt-BR", with("notes", {{"pt-BR", "x"}}), false},
        {"a note of 2,000", with("notes", {{"en", std::string(2000, 'n')}}), true},
        {"a note of 2,001", with("notes", {{"en", std::string(2001, 'n')}}), false},
        {"a note that is a number", with("notes", {{"en", 1}}), false},
        {"no notes", with("notes", removed), true},
        {"null notes", with("notes", nullptr), true},
        {"notes a list", with("notes", Json::array()), false},
        {"build 0", with("build", 0), false},
        {"build 1", with("build", 1), true},
        {"build 999,999", with("build", 999999), true},
        {"build 1,000,000", with("build", 1000000), false},
        {"build as a text", with("build", "4"), false},
        {"version 1.2", with("version", "1.2"), false},
        {"version 1.2.3.4", with("version", "1.2.3.4"), false},
        {"version 1000.0.0", with("version", "1000.0.0"), false},
        {"version with a letter", with("version", "1.2.3b"), false},
        {"channel beta", with("channel", "beta"), false},
        {"published missing", with("published", removed), false},
        {"published of 65", with("published", std::string(65, 'x')), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(releaseAccepted(c.payload), c.accepted) << c.name;

    Json noNotes = release();
    noNotes.erase("notes");
    const auto m = torvel::parseReleaseManifest(envelope(QStringLiteral("TQR1"), noNotes, releaseKey), keys,
                                                QStringLiteral("windows"));
    ASSERT_TRUE(m);
    // Missing notes are read as an empty map, so a reader needs no separate case for them.
    EXPECT_TRUE(m->notes.isEmpty());
}

TEST_F(SignedDocuments, EveryRuleOfAPolicy)
{
    // Works like its namesake in the release test, on a policy: a discarded value removes the
    // member.
    const auto with = [](const char *key, Json value) {
        Json p = policy();
        if (value.is_discarded())
            p.erase(key);
        else
            p[key] = std::move(value);
        return p;
    };
    const auto good = policyOf(policy());
    ASSERT_TRUE(good);
    EXPECT_EQ(good->minBuild, 3);
    EXPECT_EQ(good->issuedAt, 1765000000);
    // Zero is a valid minimum, while a release's own build has to be at least 1. Both share the
    // upper limit of 999,999.
    EXPECT_EQ(policyOf(with("min_build", 0))->minBuild, 0);
    EXPECT_EQ(policyOf(with("min_build", 999999))->minBuild, 999999);
    EXPECT_FALSE(policyOf(with("min_build", 1000000)));
    EXPECT_FALSE(policyOf(with("min_build", -1)));
    EXPECT_FALSE(policyOf(with("min_build", "3")));
    EXPECT_FALSE(policyOf(with("iat", Json(Json::value_t::discarded))));
    EXPECT_FALSE(policyOf(with("iat", 1.5)));
    EXPECT_FALSE(policyOf(with("platform", "android")));
    EXPECT_FALSE(policyOf(with("channel", "beta")));
}

TEST(SignedDocumentFiles, TheFileForThisDevice)
{
    // Dereferences the result without a check, so the JSON passed in must be a valid file for that
    // platform.
    const auto file = [](const Json &json, const char *platform) {
        return *torvel::parseUpdateFile(json, QString::fromLatin1(platform));
    };
    torvel::ReleaseManifest windows;
    UpdateFile zip = file(windowsFile(), "windows");
    // The kind is set on the parsed file because the parser refuses "zip". The zip comes first in
    // the list, so taking the first file would fail the test.
    zip.kind = QStringLiteral("zip");
    windows.files = {zip, file(windowsFile(), "windows")};
    const auto chosen = torvel::test::runTask(torvel::selectUpdateFile(windows, QStringLiteral("windows"), {}));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->kind, QStringLiteral("installer"));

    torvel::ReleaseManifest android;
    android.files = {file(androidFile("arm64-v8a"), "android"), file(androidFile("universal"), "android"),
                     file(androidFile("x86_64"), "android")};
    // Makes a query that gives a fixed answer in place of asking the device. The coroutine reads
    // `abi` from the lambda object that holds it, so that object has to live until the task has
    // finished.
    const auto answering = [](std::optional<QString> abi) -> torvel::AbiQuery {
        return [abi]() -> QCoro::Task<std::optional<QString>> { co_return abi; };
    };
    // An exact match wins over "universal", even for x86_64, which stands after it in the list. An
    // ABI without a file and an unknown ABI both fall back to "universal".
    const std::pair<std::optional<QString>, const char *> cases[] = {
        {QStringLiteral("x86_64"), "x86_64"},         {QStringLiteral("arm64-v8a"), "arm64-v8a"},
        {QStringLiteral("armeabi-v7a"), "universal"}, // no file of its own
        {QStringLiteral("x86"), "universal"},         {std::nullopt, "universal"},
    };
    for (const auto &[abi, expected] : cases) {
        const auto picked =
            torvel::test::runTask(torvel::selectUpdateFile(android, QStringLiteral("android"), answering(abi)));
        ASSERT_TRUE(picked);
        EXPECT_EQ(picked->abi, QString::fromLatin1(expected)) << abi.value_or(QStringLiteral("none")).toStdString();
    }
    // Without a host there is no channel: "universal".
    const auto viaChannel = torvel::test::runTask(torvel::selectUpdateFile(android, QStringLiteral("android")));
    ASSERT_TRUE(viaChannel);
    EXPECT_EQ(viaChannel->abi, QStringLiteral("universal"));

    // Index 1 is the universal file. With only arm64-v8a and x86_64 left, an armeabi-v7a device
    // must get no file and not one made for another ABI.
    android.files.removeAt(1);
    EXPECT_FALSE(torvel::test::runTask(
        torvel::selectUpdateFile(android, QStringLiteral("android"), answering(QStringLiteral("armeabi-v7a")))));
}

} // namespace signed_documents_tests
