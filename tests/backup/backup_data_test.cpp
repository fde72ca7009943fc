// The data records' JSON and the tolerant reader: what is kept, what is
// counted, and the shapes that are refused.

#include "backup/backup_data.h"

#include "backup/backup_codec_error.h"
#include "backup/support/backup_fixture.h"
#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace torvel;
using namespace torvel::test;

namespace {

// Feeds JSON sections to importBackupSections and checks both the BackupData that comes out and
// the number of skipped items. Small builders produce sound records around one playlist, p1, and
// each case then damages a copy. A wrong overall shape throws BackupCodecException, while damage
// inside a section drops a field or a record and the rest is still read. The later tests go the
// other way, from records to JSON through toJson and back through the reader, and pin down key
// order and the short text forms.
Json xtreamPlaylist(const char *uid)
{
    return Json{
        {"uid", uid}, {"kind", "xtream"}, {"name", "P"}, {"server", "http://127.0.0.1:8080"}, {"username", "u"}};
}

// Playlist, type and key are fixed, so entries built here belong to the same item and compete with
// each other unless the caller changes the key.
Json historyEntry(const char *watchedAt, const char *name)
{
    return Json{{"playlist", "p1"}, {"type", "movie"},        {"key", "x:1"},
                {"name", name},     {"watchedAt", watchedAt}, {"hiddenFromCw", false}};
}

// The playlist uid is the one thing that varies, so a case can aim a favorite at a playlist that
// was kept or at one that was rejected.
Json favoriteOf(const char *playlist)
{
    return Json{{"playlist", playlist},
                {"type", "live"},
                {"key", "x:2"},
                {"name", "F"},
                {"addedAt", "2025-01-31T18:04:05.123Z"}};
}

// Builds a new value on each call, so what one case changes cannot reach the next.
Json baseData() { return Json{{"playlists", Json::array({xtreamPlaylist("p1")})}}; }

TEST(BackupSections, ShapeErrorsAreInvalidContent)
{
    // Three groups of shapes: a root that is not an object, a playlists section that is missing or
    // not an array, and another section that is present with the wrong type. A section given as
    // null is refused too, although leaving it out is accepted, as the empty backup below shows.
    const Json cases[] = {
        Json(nullptr),
        Json::array(),
        Json::object(),
        Json{{"playlists", Json::object()}},
        Json{{"playlists", Json::array()}, {"history", nullptr}},
        Json{{"playlists", Json::array()}, {"favorites", Json::object()}},
        Json{{"playlists", Json::array()}, {"epgSources", "x"}},
        Json{{"playlists", Json::array()}, {"parental", Json::array()}},
        Json{{"playlists", Json::array()}, {"settings", nullptr}},
    };
    for (const Json &c : cases) {
        SCOPED_TRACE(c.dump());
        // Caught by hand because the error code is checked as well as the type. An exception of
        // another type is not caught here and fails the test.
        try {
            importBackupSections(&c);
            ADD_FAILURE() << "accepted";
        } catch (const BackupCodecException &e) {
            EXPECT_EQ(e.error(), BackupCodecError::invalidContent);
        }
    }
    // A C++ null pointer, as opposed to the JSON null in the table. Both are refused.
    EXPECT_THROW(importBackupSections(nullptr), BackupCodecException);

    // The smallest accepted backup: playlists is present but empty and the other sections are
    // absent. It must equal a default BackupData, where autoLockAdult is on and the parental lock
    // itself is off.
    const Json empty{{"playlists", Json::array()}};
    const BackupDataParse parse = importBackupSections(&empty);
    EXPECT_EQ(parse.skipped, 0);
    EXPECT_EQ(parse.data, BackupData());
    EXPECT_TRUE(parse.data->parental->autoLockAdult);
    EXPECT_FALSE(parse.data->parental->enabled);
}

TEST(BackupSections, EdgeCasesKeepWhatIsSoundAndCountTheRest)
{
    using Check = std::function<void(const BackupData &)>;
    // Each case edits a fresh baseData through change, then states the exact skipped count and
    // inspects the result in check. An ASSERT inside check returns from that lambda alone, so the
    // loop goes on with the next case.
    const struct {
        const char *name;
        std::function<void(Json &)> change;
        qint64 skipped;
        Check check;
    } cases[] = {
        {"duplicate uid, favorites attach to the first",
         [](Json &d) {
             // Two playlists now share the uid p1. The first one, named P, wins and the second is
             // counted. The favorite still finds p1 and is kept.
             Json second = xtreamPlaylist("p1");
             second["name"] = "Second";
             d["playlists"].push_back(second);
             d["favorites"] = Json::array({favoriteOf("p1")});
         },
         1,
         [](const BackupData &b) {
             ASSERT_EQ(b->playlists.size(), 1);
             EXPECT_EQ(b->playlists[0]->name, u"P");
             ASSERT_EQ(b->favorites.size(), 1);
             EXPECT_EQ(b->favorites[0]->playlist, u"p1");
         }},
        {"favorite of a rejected playlist",
         [](Json &d) {
             // The ftp server rejects p2, which counts as one, and the favorite that pointed at p2
             // counts as another, making 2. The favorite of p1 is not affected.
             Json rejected = xtreamPlaylist("p2");
             rejected["server"] = "ftp://127.0.0.1";
             d["playlists"].push_back(rejected);
             d["favorites"] = Json::array({favoriteOf("p2"), favoriteOf("p1")});
         },
         2, [](const BackupData &b) { EXPECT_EQ(b->favorites.size(), 1); }},
        {"history group 10:00, 12:00, 11:00",
         [](Json &d) {
             // The other entry gets its own key, x:9, so it is not part of the x:1 group. Of the
             // three x:1 entries the newest, 12:00, survives and two are counted. It stands
             // between the other two in the input, so keeping simply the first or the last would
             // fail the case.
             Json other = historyEntry("2025-01-01T09:00:00Z", "other");
             other["key"] = "x:9";
             d["history"] = Json::array({historyEntry("2025-01-01T10:00:00Z", "ten"), other,
                                         historyEntry("2025-01-01T12:00:00Z", "twelve"),
                                         historyEntry("2025-01-01T11:00:00Z", "eleven")});
         },
         2,
         [](const BackupData &b) {
             ASSERT_EQ(b->history.size(), 2);
             // The surviving entry comes before the 09:00 one, although it follows it in the
             // input.
             EXPECT_EQ(b->history[0]->name, u"twelve");
             EXPECT_EQ(b->history[1]->name, u"other");
         }},
        {"refreshHours 5", [](Json &d) { d["playlists"][0]["refreshHours"] = 5; }, 1,
         [](const BackupData &b) {
             // A bad value in this field costs the field alone: it reads as not set and is counted
             // once, while the playlist stays.
             ASSERT_EQ(b->playlists.size(), 1);
             EXPECT_EQ(b->playlists[0]->refreshHours, std::nullopt);
         }},
        {"kind in capitals with spaces", [](Json &d) { d["playlists"][0]["kind"] = " XTREAM "; }, 0,
         [](const BackupData &b) {
             // The kind is matched without regard to case or surrounding spaces, and nothing is
             // counted for it.
             ASSERT_EQ(b->playlists.size(), 1);
             EXPECT_EQ(b->playlists[0]->kind, PlaylistKind::xtream);
         }},
        {"kind m3u", [](Json &d) { d["playlists"][0]["kind"] = "m3u"; }, 1,
         [](const BackupData &b) { EXPECT_TRUE(b->playlists.isEmpty()); }},
        {"ftp server of an Xtream login", [](Json &d) { d["playlists"][0]["server"] = "ftp://127.0.0.1/"; }, 1,
         [](const BackupData &b) { EXPECT_TRUE(b->playlists.isEmpty()); }},
        {"numeric server on an M3U link",
         [](Json &d) {
             // A link playlist does not need a server, yet a server of the wrong type rejects the
             // whole record. This is stricter than the refreshHours case, where the playlist
             // survives.
             d["playlists"][0] = Json{{"uid", "p1"},
                                      {"kind", "m3u_url"},
                                      {"name", "L"},
                                      {"url", "http://127.0.0.1/l.m3u"},
                                      {"server", 8080}};
         },
         1, [](const BackupData &b) { EXPECT_TRUE(b->playlists.isEmpty()); }},
        {"M3U file size off by one",
         [](Json &d) {
             d["playlists"][0]["kind"] = "m3u_file";
             d["playlists"][0]["m3uFile"] = Json{{"name", "a.m3u"}, {"size", 6}, {"text", "#EXTM3"}};
             // The text has 6 bytes, so a stated size of 7 does not match. The file is dropped and
             // counted once, and the playlist remains without it.
             d["playlists"][0]["m3uFile"]["size"] = 7;
         },
         1,
         [](const BackupData &b) {
             ASSERT_EQ(b->playlists.size(), 1);
             EXPECT_EQ(b->playlists[0]->m3uFile, std::nullopt);
         }},
        {"M3U file with both text and b64",
         [](Json &d) {
             // A file must come as text or as b64. With both present it is dropped and counted,
             // and the playlist is kept.
             d["playlists"][0]["m3uFile"] = Json{{"name", "a.m3u"}, {"size", 2}, {"text", "ab"}, {"b64", "YWI="}};
         },
         1,
         [](const BackupData &b) {
             ASSERT_EQ(b->playlists.size(), 1);
             EXPECT_EQ(b->playlists[0]->m3uFile, std::nullopt);
         }},
        {"M3U file in base64",
         [](Json &d) {
             d["playlists"][0]["m3uFile"] = Json{{"name", "a.m3u"}, {"size", 2}, {"b64", "/wA="}};
         },
         0,
         [](const BackupData &b) {
             ASSERT_EQ(b->playlists.size(), 1);
             ASSERT_TRUE(b->playlists[0]->m3uFile);
             // The length 2 is given because the second byte is zero, and building the array from
             // the plain literal would stop before it.
             EXPECT_EQ(b->playlists[0]->m3uFile->bytes(), QByteArray("\xFF\x00", 2));
         }},
        {"enabled with an empty PIN",
         [](Json &d) {
             // Enabled without a PIN is read as off, but it is not counted as skipped.
             d["parental"] = Json{{"enabled", true}, {"pinHash", ""}};
         },
         0, [](const BackupData &b) { EXPECT_FALSE(b->parental->enabled); }},
        {"bad PIN hash",
         [](Json &d) {
             // The malformed hash counts once. The lock is switched off along with it without
             // adding to the count.
             d["parental"] = Json{{"enabled", true}, {"pinHash", "sha1$1$a$b"}};
         },
         1,
         [](const BackupData &b) {
             EXPECT_FALSE(b->parental->enabled);
             EXPECT_TRUE(b->parental->pinHash.isEmpty());
         }},
        {"parental.enabled among the settings, seekStepSec 7, startScreen live",
         [](Json &d) {
             // Of three settings one survives. parental.enabled is not accepted among the
             // settings, since that state travels in the parental section, and 7 is not an
             // accepted step, so 2 are counted.
             d["settings"] = Json{{"parental.enabled", true}, {"seekStepSec", 7}, {"startScreen", "live"}};
         },
         2,
         [](const BackupData &b) {
             EXPECT_EQ(b->settings.size(), 1);
             ASSERT_NE(b->settings.find(QStringLiteral("startScreen")), nullptr);
             EXPECT_EQ(*b->settings.find(QStringLiteral("startScreen")), Json("live"));
         }},
        {"positionMs -5",
         [](Json &d) {
             // The negative position is dropped and counted on its own, while the entry and its
             // duration stay.
             Json h = historyEntry("2025-01-01T10:00:00Z", "h");
             h["positionMs"] = -5;
             h["durationMs"] = 10;
             d["history"] = Json::array({h});
         },
         1,
         [](const BackupData &b) {
             ASSERT_EQ(b->history.size(), 1);
             EXPECT_EQ(b->history[0]->positionMs, std::nullopt);
             EXPECT_EQ(b->history[0]->durationMs, 10);
         }},
        {"locks: unknown playlist and duplicate",
         [](Json &d) {
             // The first lock is kept. Its exact repeat counts as one and the lock for a playlist
             // that is not in the backup as another.
             const Json lock{{"playlist", "p1"}, {"section", "live"}, {"extId", "1"}, {"name", "N"}};
             Json foreign = lock;
             foreign["playlist"] = "nope";
             d["parental"] = Json{{"locked", Json::array({lock, lock, foreign})}};
         },
         2, [](const BackupData &b) { EXPECT_EQ(b->parental->locks.size(), 1); }},
        {"categories and mappings: duplicates and a bad key",
         [](Json &d) {
             // One repeated category, one repeated mapping and one mapping with the unknown key
             // form z:1 add up to 3.
             const Json cat{{"section", "live"}, {"extId", "1"}, {"name", "N"}, {"userOrder", 0}, {"hidden", false}};
             const Json map{{"channelKey", "x:1"}, {"source", "http://127.0.0.1/g"}, {"xmlId", "a"}};
             Json badKey = map;
             badKey["channelKey"] = "z:1";
             d["playlists"][0]["categories"] = Json::array({cat, cat});
             d["playlists"][0]["epgMap"] = Json::array({map, map, badKey});
         },
         3,
         [](const BackupData &b) {
             ASSERT_EQ(b->playlists.size(), 1);
             EXPECT_EQ(b->playlists[0]->categories.size(), 1);
             EXPECT_EQ(b->playlists[0]->epgMap.size(), 1);
         }},
        {"guide sources: duplicate url and shift out of range",
         [](Json &d) {
             // 1440 is accepted and 1441 is not, and here the whole source is dropped rather than
             // adjusted. The collector, by contrast, brings a stored shift down to 1440 before it
             // writes one. The repeated url is the second item counted.
             const Json s{{"url", "http://127.0.0.1/g"}, {"shiftMin", 1440}};
             Json far = s;
             far["url"] = "http://127.0.0.1/h";
             far["shiftMin"] = 1441;
             d["epgSources"] = Json::array({s, s, far});
         },
         2, [](const BackupData &b) { EXPECT_EQ(b->epgSources.size(), 1); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Json data = baseData();
        c.change(data);
        const BackupDataParse parse = importBackupSections(&data);
        EXPECT_EQ(parse.skipped, c.skipped);
        c.check(parse.data);
    }
}

TEST(BackupSections, M3uFileTextOrBase64)
{
    // 45 bytes. Three line breaks and two quotes each need one extra byte in JSON, giving 50,
    // while base64 would take 60, so text is the shorter form.
    const QByteArray mostlyText = "#EXTM3U\n#EXTINF:-1,\"A\"\nhttp://127.0.0.1/a.ts\n";
    // As text each byte becomes a six-character escape, 180 in all, against 40 characters of
    // base64. Being valid UTF-8 is therefore not enough for a file to be stored as text.
    const QByteArray controls(30, '\x01'); // five more bytes each as text
    const struct {
        QByteArray bytes;
        const char *member;
    } cases[] = {
        {mostlyText, "text"},
        {bomM3uBytes(), "text"},
        {binaryM3uBytes(), "b64"},
        {controls, "b64"},
        {QByteArray("\xC3\xA9\xED\xA0\x80", 5), "b64"}, // an encoded surrogate is not UTF-8
        {QByteArray(), "text"},
    };
    for (const auto &c : cases) {
        // Traced as hex, because some of the contents are not printable.
        SCOPED_TRACE(c.bytes.left(16).toHex().toStdString());
        const BackupM3uFile file(QStringLiteral("a.m3u"), c.bytes);
        const Json json = file.toJson();
        EXPECT_TRUE(json.contains(c.member));
        // Name, size and one content member. Together with the check above this rules out a file
        // that carries both text and b64.
        EXPECT_EQ(json.size(), 3u);
        EXPECT_EQ(json["size"], c.bytes.size());
        // And back through the reader, to the identical bytes.
        Json data = baseData();
        // Passing through dump and parse exercises the escaped text a real file would hold, not
        // just the value in memory.
        data["playlists"][0]["m3uFile"] = Json::parse(json.dump());
        const BackupDataParse parse = importBackupSections(&data);
        EXPECT_EQ(parse.skipped, 0);
        ASSERT_TRUE(parse.data->playlists[0]->m3uFile);
        EXPECT_EQ(parse.data->playlists[0]->m3uFile->bytes(), c.bytes);
    }
    const Json bom = BackupM3uFile(QStringLiteral("b.m3u"), bomM3uBytes()).toJson();
    // With position 0, rfind can match nowhere but at the start, so this asks whether the text
    // begins with the mark. A leading byte order mark is therefore kept as part of the text and
    // not stripped.
    EXPECT_EQ(bom["text"].get<std::string>().rfind("\xEF\xBB\xBF#EXTM3U", 0), 0u); // U+FEFF leads the text
}

TEST(BackupSections, JsonKeysInFieldOrderAndTheFixtureReadsBackEqual)
{
    const BackupData data = fullBackupData();
    const Json json = data.toJson();
    // Returns the keys in the order the object holds them, so the comparisons below check order as
    // well as presence.
    auto keys = [](const Json &object) {
        std::vector<std::string> out;
        for (const auto &[key, value] : object.items())
            out.push_back(key);
        return out;
    };
    EXPECT_EQ(keys(json),
              (std::vector<std::string>{"playlists", "epgSources", "favorites", "history", "parental", "settings"}));
    // This is an Xtream playlist, yet url and m3uFile are among its keys: members that do not
    // apply to the kind are still written. A new field has to be added here at its place in the
    // order.
    EXPECT_EQ(keys(json["playlists"][0]), (std::vector<std::string>{"uid",
                                                                    "kind",
                                                                    "name",
                                                                    "server",
                                                                    "username",
                                                                    "password",
                                                                    "url",
                                                                    "m3uFile",
                                                                    "epgUrls",
                                                                    "userAgent",
                                                                    "allowBadCert",
                                                                    "liveFormat",
                                                                    "catchupCorrectionH",
                                                                    "catchupStyle",
                                                                    "encoding",
                                                                    "refreshHours",
                                                                    "sort",
                                                                    "active",
                                                                    "categories",
                                                                    "epgMap"}));
    EXPECT_EQ(keys(json["history"][0]),
              (std::vector<std::string>{"playlist", "type", "key", "seriesKey", "name", "image", "positionMs",
                                        "durationMs", "watchedAt", "hiddenFromCw"}));
    EXPECT_EQ(keys(json["parental"]), (std::vector<std::string>{"enabled", "pinHash", "autoLockAdult", "locked"}));
    // Compared as text, because as numbers 0 and 0.0 would be equal and the decimal form would go
    // unchecked.
    EXPECT_EQ(json["playlists"][1]["catchupCorrectionH"].dump(), "0.0");
    // A playlist without a file has the key with a null value.
    EXPECT_EQ(json["playlists"][1]["m3uFile"], Json(nullptr));

    const Json reread = Json::parse(json.dump());
    const BackupDataParse parse = importBackupSections(&reread);
    EXPECT_EQ(parse.skipped, 0);
    EXPECT_EQ(parse.data, data);
    // Equal values must hash alike, or lookups in Qt's hash containers would miss them.
    EXPECT_EQ(qHash(parse.data), qHash(data));
}

TEST(BackupSections, TextFormsNameKindsOnly)
{
    // The exact strings below hold kinds, counts and shifts. Putting a name, a url or a password
    // into one of them would break this test.
    const BackupData data = fullBackupData();
    EXPECT_EQ(data.toString(), u"BackupData(4 playlists)");
    EXPECT_EQ(data->playlists[0].toString(), u"BackupPlaylist(xtream)");
    EXPECT_EQ(data->playlists[2].toString(), u"BackupPlaylist(m3u_file)");
    EXPECT_EQ(data->playlists[2]->m3uFile->toString(),
              QStringLiteral("BackupM3uFile(%1 bytes)").arg(bomM3uBytes().size()));
    EXPECT_EQ(data->parental.toString(), u"BackupParental(enabled: true, locks: 2)");
    EXPECT_EQ(data->epgSources[0].toString(), u"BackupEpgSource(shiftMin: 60)");
    EXPECT_EQ(data->favorites[1].toString(), u"BackupFavorite(movie)");
    EXPECT_EQ(data->history[0].toString(), u"BackupHistory(episode)");
    EXPECT_EQ(data->parental->locks[0].toString(), u"BackupLock(movie)");
    EXPECT_EQ(data->playlists[0]->categories[0].toString(), u"BackupCategory(live)");
    // A mapping has no kind or count to show, so its parentheses stay empty.
    EXPECT_EQ(data->playlists[0]->epgMap[0].toString(), u"BackupEpgMapping()");
    EXPECT_EQ((BackupDataParse{data, 3}).toString(), u"BackupDataParse(skipped: 3)");
}

} // namespace
