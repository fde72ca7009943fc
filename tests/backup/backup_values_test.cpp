// The small readers of the backup format, by tables.

#include "backup/backup_values.h"

#include "frame/credential_crypto.h"
#include "frame/support/qt_printers.h"
#include "support/run_task.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace torvel;

namespace {

// Goes through QString so that the UTF-16 literal ends up as the UTF-8 std::string that Json
// holds; the pointer must be null-terminated.
Json text(const char16_t *t) { return QString::fromUtf16(t).toStdString(); }

TEST(BackupValues, ItemKeyTextAndTheParserMessages)
{
    // The rows separate two refusals. With no colon, or nothing after it, the message is "Invalid
    // ItemKey: "; with a colon but an unknown prefix it is "Invalid ItemKey prefix: ". Both end
    // with the whole input, and "X:1" shows that the prefix is case sensitive.
    const struct {
        const char16_t *text;
        bool valid;
        // Null marks a valid row, for which parseItemKey is not called.
        const char16_t *message; // of parseItemKey when refused
    } cases[] = {
        {u"x:1", true, nullptr},
        {u"t:bbc.one|bbcone", true, nullptr},
        {u"u:9f8e", true, nullptr},
        {u"g:a|b", true, nullptr},
        {u"x1", false, u"Invalid ItemKey: x1"},
        {u"x:", false, u"Invalid ItemKey: x:"},
        {u"x-1", false, u"Invalid ItemKey: x-1"},
        {u"y:1", false, u"Invalid ItemKey prefix: y:1"},
        {u"X:1", false, u"Invalid ItemKey prefix: X:1"},
        {u"", false, u"Invalid ItemKey: "},
    };
    for (const auto &c : cases) {
        const QString t = QString::fromUtf16(c.text);
        SCOPED_TRACE(t.toStdString());
        const Json value = text(c.text);
        EXPECT_EQ(isItemKeyText(&value), c.valid);
        if (c.message) {
            try {
                parseItemKey(t);
                // Reached only if parseItemKey returns, since a refusal must leave by the
                // exception.
                ADD_FAILURE() << "accepted";
            } catch (const ItemKeyFormatError &e) {
                EXPECT_EQ(e.message(), QString::fromUtf16(c.message));
            }
        }
    }
    // Not a text at all.
    const Json number = 12345;
    EXPECT_FALSE(isItemKeyText(&number));
    EXPECT_FALSE(isItemKeyText(static_cast<const Json *>(nullptr)));
}

TEST(BackupValues, SectionsAndKindsAreTrimmedButCaseSensitive)
{
    // The two readers share "live" and "movie", but "series" is only a section and "episode" only
    // a kind, so a value that one takes may be nullopt for the other.
    const struct {
        Json value;
        std::optional<Section> section;
        std::optional<MediaKind> kind;
    } cases[] = {
        {text(u" live "), Section::live, MediaKind::live}, {text(u"\tmovie\n"), Section::movie, MediaKind::movie},
        {text(u"series"), Section::series, std::nullopt},  {text(u"episode"), std::nullopt, MediaKind::episode},
        {text(u"Live"), std::nullopt, std::nullopt},       {text(u""), std::nullopt, std::nullopt},
        {Json(nullptr), std::nullopt, std::nullopt},       {Json(1), std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        // dump() works for values that are not text as well, and shows the tab and newline as
        // escapes.
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(sectionOfValue(&c.value), c.section);
        EXPECT_EQ(mediaKindOfValue(&c.value), c.kind);
    }
    EXPECT_EQ(sectionOfValue(nullptr), std::nullopt);
}

TEST(BackupValues, HttpUrls)
{
    const struct {
        Json value;
        bool http;
    } cases[] = {
        {text(u"http://127.0.0.1:8080/get.php"), true},
        {text(u"HTTPS://example.invalid/x"), true},
        {text(u"HtTp://host"), true},
        {text(u"http:/path-only"), false},
        {text(u"http://"), false},
        {text(u"ftp://127.0.0.1/list.m3u"), false},
        {text(u"127.0.0.1"), false},
        {text(u""), false},
        {text(u"http://exa mple.invalid/"), false},
        {Json(8080), false},
        {Json(nullptr), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(isHttpUrl(&c.value), c.http);
    }
}

TEST(BackupValues, DateTimes)
{
    // A date alone is midnight of the local zone.
    const QDateTime localMidnight(QDate(2024, 3, 5), QTime(0, 0), Qt::LocalTime);
    // The expected value is worked out at run time because it depends on the machine's zone. Qt
    // counts milliseconds, hence the factor of 1000.
    const UtcMicros midnight = utcFromMicros(localMidnight.toMSecsSinceEpoch() * 1000);
    // Digits past the microsecond are cut, not rounded: .1234567 gives 123456, not 123457. An
    // offset is applied, so 19:04:05+01:00 is the instant 18:04:05Z. "2025-02-30" has the right
    // shape but names no real day.
    const struct {
        const char16_t *text;
        std::optional<UtcMicros> time;
    } cases[] = {
        {u"2024-03-05", midnight},
        {u"2025-01-31T18:04:05.123Z", utcFromMicros(1'738'346'645'123'000LL)},
        {u"2025-01-31T18:04:05.123456Z", utcFromMicros(1'738'346'645'123'456LL)},
        {u"2025-01-31T18:04:05.1234567Z", utcFromMicros(1'738'346'645'123'456LL)},
        {u"2025-01-31T19:04:05+01:00", utcFromMicros(1'738'346'645'000'000LL)},
        {u"yesterday", std::nullopt},
        {u"2025-02-30", std::nullopt},
        {u"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        const Json value = text(c.text);
        EXPECT_EQ(backupDateTimeOf(&value), c.time);
    }
    // These are the epoch seconds of 2025-01-31T18:04:05Z, yet a number is refused, as only text
    // is read.
    const Json number = 1738346645;
    EXPECT_EQ(backupDateTimeOf(&number), std::nullopt);
}

TEST(BackupValues, HeaderBase64TakesEitherAlphabetWithOrWithoutPadding)
{
    // The first bytes, fb ff 00, encode to "-_8A" in the URL alphabet and "+/8A" in the standard
    // one, so the two texts differ. Sixteen bytes leave one over after groups of three, which
    // gives two padding signs.
    const QByteArray salt = QByteArray::fromHex("fbff00112233445566778899aabbccdd");
    const QString urlPadded = QString::fromLatin1(salt.toBase64(QByteArray::Base64UrlEncoding));
    const QString stdPadded = QString::fromLatin1(salt.toBase64());
    // These two checks guard the loop below: chopped(2) must remove padding only, and the
    // alphabets must really differ. A new salt has to keep both true.
    ASSERT_TRUE(urlPadded.endsWith(u"=="));
    ASSERT_NE(urlPadded, stdPadded);
    for (const QString &t : {urlPadded, stdPadded, urlPadded.chopped(2), stdPadded.chopped(2)}) {
        SCOPED_TRACE(t.toStdString());
        EXPECT_EQ(decodeHeaderBase64(t), salt);
    }
    // In turn: a sign outside both alphabets, a lone character whose six bits cannot fill a byte,
    // a non-ASCII letter, and a space inside the text.
    for (const char16_t *bad : {u"abc$", u"a", u"\u00E9AAA", u"AA AA"}) {
        SCOPED_TRACE(QString::fromUtf16(bad).toStdString());
        EXPECT_THROW(decodeHeaderBase64(QString::fromUtf16(bad)), BackupBase64Error);
    }
}

TEST(BackupValues, GcmOpeningRefusesAnyChange)
{
    const QByteArray key(32, '\x01');
    const QByteArray nonce(12, '\x02');
    const QByteArray sealed = aesGcmEncrypt(key, nonce, "clear bytes", "header");
    // The sealed bytes are the ciphertext followed by a 16-byte tag. Here 11 clear bytes make 27,
    // split into 11 and 16.
    auto box = [&](QByteArray s) { return GcmSealedBox{s.left(s.size() - 16), nonce, s.right(16)}; };
    // The unchanged box must open first; otherwise the refusals below could come from a wrong
    // split rather than from the change.
    EXPECT_EQ(test::runTask(aesGcmDecrypt(box(sealed), "header", key)), QByteArray("clear bytes"));
    QByteArray changed = sealed;
    // Flips one bit of the ciphertext, leaving the tag as it was; sealed keeps its own bytes for
    // the later checks.
    changed[0] = char(changed[0] ^ 1);
    EXPECT_THROW(test::runTask(aesGcmDecrypt(box(changed), "header", key)), CryptoError);
    // The header is not encrypted, but the tag covers it, so one different letter is enough to
    // refuse.
    EXPECT_THROW(test::runTask(aesGcmDecrypt(box(sealed), "headex", key)), CryptoError);
    // The wrong key has the right length, so it is the tag check that fails and not a size check.
    EXPECT_THROW(test::runTask(aesGcmDecrypt(box(sealed), "header", QByteArray(32, '\x03'))), CryptoError);
}

} // namespace
