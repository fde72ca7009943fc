/*
 * Builds the backup values and backup files that tests compare, encode and hand to the reader. The
 * two byte builders supply the contents of the M3U files inside fullBackupData, while m3uFilesData
 * makes playlists where only the sizes matter. sealedFileWithPayload derives a key, seals the
 * payload, describes the sealing in a JSON document and turns that into bytes through fileOf.
 * Salt, nonce and times are constants, so a repeated call with the same arguments gives the same
 * result.
 */
#include "backup/support/backup_fixture.h"

#include "frame/credential_crypto.h"

#include <QFile>

#include <stdexcept>

namespace torvel::test {

// Gives 512 bytes running from 255 down to 0, twice. The first byte, 0xFF, can't occur in UTF-8,
// so a decoder fails on it at once, and the zero bytes show up code that stops at a terminator.
QByteArray binaryM3uBytes()
{
    QByteArray bytes;
    for (int round = 0; round < 2; ++round) {
        // The counter is an int because an unsigned byte would wrap from 0 to 255 and the loop
        // would not end.
        for (int b = 255; b >= 0; --b)
            bytes.append(char(b));
    }
    return bytes;
}

QByteArray bomM3uBytes()
{
    // The mark is given as raw bytes and the rest goes through toUtf8(). The second title holds
    // quotes, a tab and a backslash, characters that JSON has to escape when the text is stored as
    // a string.
    return QByteArray("\xEF\xBB\xBF") +
           QStringLiteral("#EXTM3U\n#EXTINF:-1 tvg-id=\"aljazeera.qa\",\u0627\u0644\u062C\u0632\u064A\u0631\u0629\n"
                          "http://127.0.0.1:9/live/1.ts\n#EXTINF:-1,Cin\u00E9ma \"Fran\u00E7ais\"\t\\\n"
                          "http://127.0.0.1:9/live/2.ts\n")
               .toUtf8();
}

namespace {

BackupCategory category(Section section, const char16_t *extId, const char16_t *name, qint64 order, bool hidden)
{
    return BackupCategory({section, QString::fromUtf16(extId), QString::fromUtf16(name), order, hidden});
}

} // namespace

// The parts refer to each other by uid, guide address and category id, so a change to one of these
// values has to be made at each place that repeats it.
BackupData fullBackupData()
{
    BackupPlaylist::Data xtream;
    xtream.uid = QStringLiteral("3f1c2a9e-0b7d-4c1e-9a55-1d2e3f4a5b6c");
    xtream.kind = PlaylistKind::xtream;
    xtream.name = QStringLiteral("Maison \u00E9t\u00E9 \u0627\u0644\u0628\u064A\u062A");
    xtream.server = QStringLiteral("http://127.0.0.1:8080");
    xtream.username = QStringLiteral("alice");
    xtream.password = QStringLiteral("s3cr\u00E9t-\"quoted\"");
    xtream.epgUrls = {QStringLiteral("http://127.0.0.1:8080/xmltv.php"), QStringLiteral("https://127.0.0.1/g.xml")};
    xtream.userAgent = QStringLiteral("Torvel/1.0");
    xtream.allowBadCert = true;
    xtream.liveFormat = LiveFormat::m3u8;
    xtream.catchupCorrectionH = -1.5;
    xtream.catchupStyle = CatchupStyle::php;
    xtream.encoding = TextEncoding::cp1256;
    xtream.refreshHours = 12;
    xtream.sort = 0;
    xtream.active = true;
    xtream.categories = {category(Section::live, u"10", u"News \u0623\u062E\u0628\u0627\u0631", 0, false),
                         category(Section::movie, u"20", u"Films", 1, true),
                         category(Section::series, u"30", u"S\u00E9ries", 2, false)};
    // The guide address is the first of epgUrls above and also the first entry of epgSources
    // below.
    xtream.epgMap = {
        BackupEpgMapping({ItemKey::fromValidText(QStringLiteral("x:101")),
                          QStringLiteral("http://127.0.0.1:8080/xmltv.php"), QStringLiteral("bbc.one.uk")})};

    // Fields not set here keep their defaults, which sets this playlist against the fully filled
    // one above.
    BackupPlaylist::Data link;
    link.uid = QStringLiteral("link-1");
    link.kind = PlaylistKind::m3uUrl;
    link.name = QStringLiteral("Liste");
    link.url = QStringLiteral("http://127.0.0.1:9/list.m3u?token=abc");
    link.sort = 1;

    BackupPlaylist::Data file;
    file.uid = QStringLiteral("file-1");
    file.kind = PlaylistKind::m3uFile;
    file.name = QStringLiteral("\u0645\u0644\u0641");
    file.m3uFile = BackupM3uFile(QStringLiteral("\u0642\u0627\u0626\u0645\u0629.m3u"), bomM3uBytes());
    file.encoding = TextEncoding::latin1;
    file.sort = 2;

    BackupPlaylist::Data binary;
    binary.uid = QStringLiteral("file-2");
    binary.kind = PlaylistKind::m3uFile;
    binary.name = QStringLiteral("Binary");
    binary.m3uFile = BackupM3uFile(QStringLiteral("binary.m3u"), binaryM3uBytes());
    binary.sort = 3;

    BackupData::Data d;
    // The playlists are copied, not moved, because the uids of xtream, file and link are still
    // read below.
    d.playlists = {BackupPlaylist(xtream), BackupPlaylist(link), BackupPlaylist(file), BackupPlaylist(binary)};
    // One positive and one negative shift, so that a lost sign shows.
    d.epgSources = {BackupEpgSource({QStringLiteral("http://127.0.0.1:8080/xmltv.php"), 60}),
                    BackupEpgSource({QStringLiteral("https://127.0.0.1/g.xml"), -1440})};
    // The first favorite has an image and a millisecond time, the second has no image and a
    // microsecond time.
    d.favorites = {BackupFavorite({xtream.uid, Section::live, ItemKey::fromValidText(QStringLiteral("x:101")),
                                   QStringLiteral("BBC One"), QStringLiteral("http://127.0.0.1:8080/logo.png"),
                                   kBackupMillisTime}),
                   BackupFavorite({file.uid, Section::movie, ItemKey::fromValidText(QStringLiteral("u:9f8e7d")),
                                   QStringLiteral("\u0641\u064A\u0644\u0645"), std::nullopt, kBackupMicrosTime})};
    // The episode fills the series key, image, position and duration, and the live entry leaves
    // these four empty. The closing flag takes both values.
    d.history = {
        BackupHistory({xtream.uid, MediaKind::episode, ItemKey::fromValidText(QStringLiteral("x:5001")),
                       ItemKey::fromValidText(QStringLiteral("x:77")), QStringLiteral("\u00C9pisode 1"),
                       QStringLiteral("http://127.0.0.1:8080/e.jpg"), 61'000, 2'700'000, kBackupMicrosTime, false}),
        BackupHistory({link.uid, MediaKind::live, ItemKey::fromValidText(QStringLiteral("t:bbc.one|bbcone")),
                       std::nullopt, QStringLiteral("BBC One"), std::nullopt, std::nullopt, std::nullopt,
                       kBackupMillisTime, true})};
    // The first lock names category 20, which the Xtream playlist lists above. The second names
    // category 1 of a file playlist that carries no categories, so a lock also occurs without its
    // category in the data.
    d.parental =
        BackupParental({true,
                        QStringLiteral("pbkdf2-sha256$30000$c2FsdHNhbHQ$"
                                       "a2V5a2V5a2V5a2V5a2V5a2V5a2V5a2V5a2V5a2V5a2U"),
                        false,
                        {BackupLock({xtream.uid, Section::movie, QStringLiteral("20"), QStringLiteral("Films")}),
                         BackupLock({file.uid, Section::live, QStringLiteral("1"), QStringLiteral("A")})}});
    JsonObject settings;
    settings["locale"] = "fr";
    settings["startScreen"] = "live";
    settings["clock24h"] = false;
    settings["decoderMode"] = "software";
    settings["seekStepSec"] = 30;
    settings["subSize"] = "large";
    settings["catchupCorrectEpochs"] = true;
    d.settings = BackupSettings(std::move(settings));
    return BackupData(std::move(d));
}

BackupData m3uFilesData(const QList<qsizetype> &sizes)
{
    BackupData::Data d;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        BackupPlaylist::Data p;
        p.uid = QStringLiteral("file-%1").arg(i);
        p.kind = PlaylistKind::m3uFile;
        p.name = QStringLiteral("List %1").arg(i);
        QByteArray text(sizes[i], 'a');
        // Ends a line at each 64th byte: 100 bytes get one newline, at index 63, and 128 bytes get
        // two, at 63 and 127. Sizes below 64 stay one line without a newline, and the total size
        // does not change.
        for (qsizetype at = 63; at < text.size(); at += 64)
            text[at] = '\n';
        p.m3uFile = BackupM3uFile(QStringLiteral("list%1.m3u").arg(i), text);
        p.sort = i;
        d.playlists.append(BackupPlaylist(std::move(p)));
    }
    return BackupData(std::move(d));
}

Json documentOf(const QByteArray &file) { return jsonDecodeText(file); }

QByteArray fileOf(const Json &document) { return QByteArray::fromStdString(document.dump()); }

QByteArray sealedFileWithPayload(const QByteArray &payload, const QString &password)
{
    // Fixed bytes in place of random ones make the file depend on payload and password alone.
    const QByteArray salt(kBackupSaltBytes, '\x11');
    const QByteArray nonce(kBackupNonceBytes, '\x22');
    // One variable feeds the key derivation, the header text and the document. If these differed,
    // a reader would derive another key or rebuild another header.
    const int iterations = kBackupMinIterations;
    const QByteArray key = pbkdf2HmacSha256(password.toUtf8(), salt, iterations);
    // The header text is authenticated along with the payload, so version, iterations, salt and
    // nonce in the document below must match it for the file to open.
    const QByteArray sealed =
        aesGcmEncrypt(key, nonce, payload, backupHeaderText(kBackupFormatVersion, iterations, salt, nonce));
    Json doc = Json::object();
    doc["format"] = "torvel-backup";
    // Has to equal kBackupFormatVersion, which went into the header text above.
    doc["version"] = 1;
    doc["createdAt"] = "2025-01-31T18:04:05.123Z";
    doc["app"] = Json::object();
    doc["device"] = nullptr;
    doc["encryption"] = Json{{"alg", "AES-256-GCM"},
                             {"kdf", "PBKDF2-HMAC-SHA256"},
                             {"iterations", iterations},
                             {"salt", base64UrlEncode(salt).toStdString()},
                             {"nonce", base64UrlEncode(nonce).toStdString()},
                             {"compression", "gzip"}};
    doc["ciphertext"] = base64UrlEncode(sealed).toStdString();
    return fileOf(doc);
}

QByteArray backupTestData(const QString &name)
{
    // The folder macro must expand to a string literal, since it is joined to the rest of the path
    // at compile time.
    QFile f(QStringLiteral(TORVEL_TESTS_DIR "/backup/data/") + name);
    // Throwing keeps an absent file from passing as empty test data.
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing test data " + name.toStdString());
    return f.readAll();
}

} // namespace torvel::test
