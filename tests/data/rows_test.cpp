// Row, companion and table classes of every table: text and JSON forms,
// column maps, the integrity check, result mapping, equality and a round trip
// of every table through a real file.

#include "support/db_support.h"

#include "data/dao_base.h"

#include <tuple>

using namespace torvel;
using namespace torvel::test;

namespace {

using AllRows = std::tuple<PlaylistRow, PlaylistSectionRow, CategoryRow, ChannelRow, ChannelCategoryRow, MovieRow,
                           SeriesRow, SeasonRow, EpisodeRow, EpgSourceRow, EpgChannelRow, EpgProgrammeRow, EpgMapRow,
                           FavoriteRow, HistoryRow, ParentalLockRow, SettingRow, SearchItemRow, CredentialFallbackRow>;
using AllCompanions =
    std::tuple<PlaylistsCompanion, PlaylistSectionsCompanion, CategoriesCompanion, ChannelsCompanion,
               ChannelCategoriesCompanion, MoviesCompanion, SeriesTableCompanion, SeasonsCompanion, EpisodesCompanion,
               EpgSourcesCompanion, EpgChannelsCompanion, EpgProgrammesCompanion, EpgMapCompanion, FavoritesCompanion,
               HistoryCompanion, ParentalLocksCompanion, SettingsCompanion, CredentialFallbackCompanion>;

template <typename Tuple, typename F>
void forEachType(F &&f)
{
    std::apply([&](auto... t) { (f(t), ...); }, Tuple{});
}

// Gives field i a value of its own: integers i+1, texts "v<i>", booleans
// true, doubles i+0.5; nullable fields get a value too.
void fill(auto &field, int i)
{
    using T = std::remove_cvref_t<decltype(field)>;
    if constexpr (schema::IsOptional<T>::value) {
        typename T::value_type v{};
        fill(v, i);
        field = v;
    } else if constexpr (std::is_same_v<T, bool>) {
        field = true;
    } else if constexpr (std::is_same_v<T, qint64>) {
        field = i + 1;
    } else if constexpr (std::is_same_v<T, double>) {
        field = i + 0.5;
    } else {
        field = QStringLiteral("v%1").arg(i);
    }
}

template <typename Row>
Row filledRow()
{
    Row r{};
    int i = 0;
    r.visit([&](auto &f) { fill(f, i++); });
    return r;
}

void change(auto &field)
{
    using T = std::remove_cvref_t<decltype(field)>;
    if constexpr (schema::IsOptional<T>::value)
        field.reset();
    else if constexpr (std::is_same_v<T, bool>)
        field = !field;
    else if constexpr (std::is_same_v<T, QString>)
        field += QStringLiteral("x");
    else
        field = field + 1;
}

} // namespace

TEST(RowClasses, EveryTableHasItsColumnCountAndFieldNames)
{
    const std::vector<std::pair<const char *, int>> expected = {{"playlists", 24},
                                                                {"playlist_sections", 6},
                                                                {"categories", 13},
                                                                {"channels", 24},
                                                                {"channel_categories", 6},
                                                                {"movies", 21},
                                                                {"series", 23},
                                                                {"seasons", 10},
                                                                {"episodes", 18},
                                                                {"epg_sources", 8},
                                                                {"epg_channels", 4},
                                                                {"epg_programmes", 16},
                                                                {"epg_map", 6},
                                                                {"favorites", 7},
                                                                {"history", 11},
                                                                {"parental_locks", 4},
                                                                {"settings", 2},
                                                                {"search_items", 6},
                                                                {"credential_fallback", 3}};
    const auto tables = catalogTables();
    ASSERT_EQ(tables.size(), expected.size());
    for (size_t t = 0; t < tables.size(); ++t) {
        EXPECT_EQ(tables[t]->sqlName(), QLatin1String(expected[t].first));
        EXPECT_EQ(int(tables[t]->columns.size()), expected[t].second) << expected[t].first;
        EXPECT_EQ(tableSqlName(tables[t]->id), tables[t]->sqlName());
        // Field names are the lower camel case of the column names.
        for (const ColumnDef &c : tables[t]->columns) {
            QString camel;
            bool up = false;
            for (QChar ch : c.sqlName()) {
                if (ch == u'_') {
                    up = true;
                    continue;
                }
                camel += up ? ch.toUpper() : ch;
                up = false;
            }
            EXPECT_EQ(c.fieldName(), camel) << c.name;
        }
    }
}

TEST(RowClasses, InsertFormsRequireExactlyTheRequiredColumns)
{
    forEachType<AllCompanions>([](auto c) {
        using C = decltype(c);
        const C made = C::insert({});
        EXPECT_EQ(companionPresentMask(made), requiredColumnMask(C::RowType::info())) << C::RowType::info().name;
        if constexpr (C::kHasRowid) {
            EXPECT_FALSE(made.rowid.present());
        }
    });
}

TEST(RowClasses, CompanionWritesOnlyPresentValues)
{
    PlaylistsCompanion c;
    c.lastEpgSync = qint64(1234);
    const ColumnValues cols = c.toColumns();
    ASSERT_EQ(cols.size(), 1u);
    EXPECT_EQ(cols[0].column, "last_epg_sync");
    EXPECT_EQ(cols[0].value, SqlValue(qint64(1234)));
    const QString text = c.toString();
    EXPECT_TRUE(text.startsWith("PlaylistsCompanion(id: Value.absent(), uid: Value.absent(), ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("lastEpgSync: Value(1234))")) << text.toStdString();
    EXPECT_EQ(text.count("Value.absent()"), 23);

    // A present null is written as NULL; the rowid is printed but never written.
    SettingsCompanion s = SettingsCompanion::insert({.key = "locale", .valueJson = "\"fr\""});
    EXPECT_EQ(s.toString(), "SettingsCompanion(key: Value(locale), valueJson: Value(***), rowid: Value.absent())");
    ChannelsCompanion ch;
    ch.number = std::nullopt;
    ASSERT_EQ(ch.toColumns().size(), 1u);
    EXPECT_EQ(ch.toColumns()[0].column, "number");
    EXPECT_TRUE(ch.toColumns()[0].value.isNull());
    EXPECT_EQ(ch.toString().count("number: Value(null)"), 1);
}

TEST(RowClasses, RowTextAndColumnsLeaveOutNullsAndMaskSecrets)
{
    PlaylistRow row{.id = 3, .uid = "u", .kind = "xtream", .name = "Home", .catchupCorrectionH = 1.5};
    const ColumnValues cols = row.toColumns();
    QStringList names;
    for (const auto &c : cols)
        names << c.column;
    EXPECT_FALSE(names.contains("base_url"));
    EXPECT_FALSE(names.contains("username"));
    EXPECT_EQ(names.size(), 24 - 10) << names.join(',').toStdString();
    const QString text = row.toString();
    EXPECT_TRUE(text.startsWith("PlaylistRow(id: 3, uid: u, kind: xtream, name: Home, baseUrl: null, username: null, "))
        << text.toStdString();
    EXPECT_TRUE(text.contains(", catchupCorrectionH: 1.5, "));
    EXPECT_TRUE(text.endsWith(", lastEpgSync: null)"));

    row.baseUrl = "http://user:secret@example.com:8080";
    row.username = "alice";
    row.passwordRef = "pw:u";
    row.userAgent = "Agent/1";
    row.accountJson = R"({"username":"alice"})";
    const QString masked = row.toString();
    for (const char *secret : {"example.com", "alice", "pw:u", "Agent/1", "secret"})
        EXPECT_FALSE(masked.contains(QLatin1String(secret))) << secret << " in " << masked.toStdString();
    EXPECT_TRUE(masked.contains("baseUrl: ***, username: ***, passwordRef: ***"));

    ChannelRow ch{.id = 1,
                  .playlistId = 1,
                  .key = "x:1",
                  .url = "http://h/live/u/p/1.ts",
                  .headersJson = R"({"Cookie":"c"})",
                  .catchupCorrectionH = 0.0,
                  .gen = 2};
    const QString chText = ch.toString();
    EXPECT_FALSE(chText.contains("http://")) << chText.toStdString();
    EXPECT_FALSE(chText.contains("Cookie"));
    EXPECT_TRUE(chText.contains("catchupCorrectionH: 0.0"));

    CredentialFallbackRow cred{.ref = "pw:abc", .value = "v1.xyz", .updatedAt = 5};
    EXPECT_EQ(cred.toString(), "CredentialFallbackRow(ref: ***, value: ***, updatedAt: 5)");
}

TEST(RowClasses, JsonFormUsesFieldNamesInColumnOrderWithStoredValues)
{
    const MovieRow m{.id = 1, .playlistId = 2, .key = "x:5", .rating = 7.5, .headersJson = "{}", .drm = true, .gen = 3};
    const auto j = m.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    ASSERT_EQ(keys.size(), 21u);
    EXPECT_EQ(keys.front(), "id");
    EXPECT_EQ(keys[1], "playlistId");
    EXPECT_EQ(keys.back(), "gen");
    EXPECT_TRUE(j["poster"].is_null());
    EXPECT_EQ(j["rating"], 7.5);
    EXPECT_EQ(j["drm"], true);
    EXPECT_EQ(j["headersJson"], "{}");
    EXPECT_TRUE(SeriesRow{}.toJson().contains("castList"));
    // The JSON form carries real values; only the text form masks.
    const ChannelRow ch{.url = "http://h/1.ts"};
    EXPECT_EQ(ch.toJson()["url"], "http://h/1.ts");
}

TEST(RowClasses, IntegrityCheckNamesMissingRequiredValuesOnInsertOnly)
{
    TempDatabase t;
    ChannelsCompanion c;
    c.key = "x:1";
    c.url = "http://h/1";
    c.gen = qint64(1);
    try {
        t.db->channels().validateIntegrity(c, true);
        ADD_FAILURE() << "accepted without playlistId";
    } catch (const InvalidDataError &e) {
        EXPECT_EQ(e.kind(), DatabaseErrorKind::invalidData);
        EXPECT_EQ(e.fields(), QStringList{"playlistId"});
        EXPECT_EQ(e.failures()[0].reason, "This value was required, but isn't present");
        EXPECT_TRUE(e.message().contains("ChannelsCompanion(")) << e.what();
    }
    EXPECT_NO_THROW(t.db->channels().validateIntegrity(c, false));

    // Through the database: refused before SQL runs, nothing written, typed.
    EXPECT_THROW(runTask(t.db->insert(c)), InvalidDataError);
    EpisodesCompanion e =
        EpisodesCompanion::insert({.playlistId = 1, .seriesKey = "x:1", .key = "x:2", .season = 1, .episode = 1});
    e.season = Value<qint64>::absent();
    e.episode = Value<qint64>::absent();
    try {
        t.db->episodes().validateIntegrity(e, true);
        ADD_FAILURE();
    } catch (const InvalidDataError &err) {
        EXPECT_EQ(err.fields(), QStringList({"season", "episode"}));
    }
    RawSqlite raw(t.path);
    EXPECT_EQ(raw.one("SELECT count(*) FROM channels"), "0");
}

TEST(RowClasses, MapRowReadsPlainOrPrefixedKeysAndRefusesNulls)
{
    TempDatabase t;
    const auto &table = t.db->settings();
    EXPECT_EQ(table.mapRow(ResultRow::fromPairs({{"key", "a"}, {"value_json", "1"}})), (SettingRow{"a", "1"}));
    EXPECT_EQ(table.mapRow(ResultRow::fromPairs({{"t.key", "a"}, {"t.value_json", "1"}, {"key", "other"}}), "t"),
              (SettingRow{"a", "1"}));
    EXPECT_THROW(table.mapRow(ResultRow::fromPairs({{"key", "a"}})), DatabaseError);
    EXPECT_THROW(table.mapRow(ResultRow::fromPairs({{"key", SqlValue()}, {"value_json", "1"}})), DatabaseError);
    // A nullable column may be missing or null.
    const auto ch = t.db->channelCategories().mapRow(
        ResultRow::fromPairs({{"channel_id", 1}, {"category_id", 2}, {"gen", 3}, {"position", 0}, {"name_norm", ""}}));
    EXPECT_EQ(ch.number, std::nullopt);
    // Booleans from 0 and 1, real numbers from integers.
    const auto row = t.db->playlists().mapRow(ResultRow::fromPairs({{"id", 1},
                                                                    {"uid", "u"},
                                                                    {"kind", "xtream"},
                                                                    {"name", ""},
                                                                    {"epg_urls", "[]"},
                                                                    {"header_epg_urls", "[]"},
                                                                    {"allow_bad_cert", 1},
                                                                    {"live_format", "ts"},
                                                                    {"catchup_correction_h", 2},
                                                                    {"catchup_style", "path"},
                                                                    {"encoding", "utf8"},
                                                                    {"sort", 0},
                                                                    {"is_active", 0},
                                                                    {"auth_blocked", 1}}));
    EXPECT_TRUE(row.allowBadCert);
    EXPECT_TRUE(row.authBlocked);
    EXPECT_FALSE(row.isActive);
    EXPECT_EQ(row.catchupCorrectionH, 2.0);

    // Through a query: a NULL in a non-null column fails the whole query.
    EXPECT_THROW(runTask(t.db->select<SettingRow>("SELECT 'k' AS \"key\", NULL AS value_json")), DatabaseError);
    EXPECT_THROW(runTask(t.db->select<SettingRow>("SELECT 'k' AS \"key\"")), DatabaseError);
}

TEST(RowClasses, EqualityAndHashCoverEveryFieldOfEveryTable)
{
    forEachType<AllRows>([](auto sample) {
        using Row = decltype(sample);
        const Row base = filledRow<Row>();
        const Row same = filledRow<Row>();
        EXPECT_EQ(base, same);
        EXPECT_EQ(qHash(base), qHash(same));
        const size_t fields = Row::info().columns.size();
        for (size_t k = 0; k < fields; ++k) {
            Row other = base;
            size_t i = 0;
            other.visit([&](auto &f) {
                if (i++ == k)
                    change(f);
            });
            EXPECT_NE(other, base) << Row::info().rowClass << " field " << k;
            EXPECT_NE(qHash(other), qHash(base)) << Row::info().rowClass << " field " << k;
        }
    });
}

TEST(RowClasses, TableObjectsCompareByKindAliasAndDatabase)
{
    TempDatabase a;
    TempDatabase b;
    const PlaylistsTable &p = a.db->playlists();
    EXPECT_EQ(&p, &a.db->playlists()) << "one table object per database";
    const PlaylistsTable excluded = p.createAlias("excluded");
    EXPECT_EQ(excluded.aliasedName(), "excluded");
    EXPECT_EQ(excluded.actualTableName(), "playlists");
    EXPECT_FALSE(p == excluded);
    EXPECT_TRUE(p == PlaylistsTable(a.db.get()));
    EXPECT_FALSE(p == b.db->playlists());
    EXPECT_EQ(qHash(p), qHash(PlaylistsTable(a.db.get())));
    EXPECT_EQ(excluded.columnRef("name"), "excluded.\"name\"");
    EXPECT_EQ(a.db->searchItems().aliasedName(), "search_items");
    EXPECT_EQ(a.db->epgMap().primaryKey(), QStringList({"playlist_id", "channel_key", "source_id"}));
    EXPECT_EQ(a.db->channels().columns().size(), 24u);
    const DaoBase dao(*a.db);
    EXPECT_EQ(&dao.channels(), &a.db->channels()) << "every DAO works on the database's own table objects";
    EXPECT_EQ(&dao.searchItems(), &a.db->searchItems());
}

TEST(RowClasses, ValueTextsOfDoubles)
{
    const struct {
        double v;
        const char *text;
    } cases[] = {{0.0, "0.0"}, {1.5, "1.5"},    {-2.0, "-2.0"},
                 {0.1, "0.1"}, {1e21, "1e+21"}, {123456789.0, "123456789.0"}};
    for (const auto &c : cases)
        EXPECT_EQ(schema::valueText(c.v), QLatin1String(c.text)) << c.v;
}

TEST(RowClasses, EveryTableRoundTripsThroughTheFile)
{
    TempDatabase t;
    t.ready();
    forEachType<AllRows>([&](auto sample) {
        using Row = decltype(sample);
        const Row row = filledRow<Row>();
        const QString table = Row::info().sqlName();
        const auto back = runOn(*t.db, [row, table](SqlConnection &c) {
            // The filled values name no real parents; checked separately.
            c.execute("PRAGMA foreign_keys = OFF");
            c.insertRow(row);
            auto rows = c.select<Row>(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
            c.execute("PRAGMA foreign_keys = ON");
            return rows;
        });
        ASSERT_EQ(back.size(), 1u) << table.toStdString();
        EXPECT_EQ(back[0], row) << back[0].toString().toStdString();
    });
}

TEST(RowClasses, CompanionsInsertUpdateAndUpsertThroughTheFile)
{
    TempDatabase t;
    auto &db = *t.db;
    const qint64 pl = runTask(db.insert(PlaylistsCompanion::insert({.uid = "u", .kind = "xtream"})));
    EXPECT_GT(pl, 0);
    const auto changed = runOn(db, [pl](SqlConnection &c) {
        PlaylistsCompanion rename;
        rename.name = "Renamed";
        rename.refreshHours = std::nullopt;
        return c.update(rename, "id = ?", {pl});
    });
    EXPECT_EQ(changed, 1);
    RawSqlite raw(t.path);
    EXPECT_EQ(raw.one("SELECT name || '|' || ifnull(refresh_hours, 'null') || '|' || kind FROM playlists"),
              "Renamed|null|xtream");

    // Settings are written as insert-or-update on the key.
    for (const char *v : {"\"en\"", "\"fr\""})
        runOn(db, [v](SqlConnection &c) {
            return c.upsert(SettingsCompanion::insert({.key = "locale", .valueJson = QString::fromUtf8(v)}), {"key"});
        });
    EXPECT_EQ(raw.lines("SELECT \"key\", value_json FROM settings"), QStringList{"locale|\"fr\""});

    // The three section rows, twice, with insert-or-ignore: three rows.
    for (int round = 0; round < 2; ++round) {
        std::vector<PlaylistSectionsCompanion> rows;
        for (const char *s : {"live", "movie", "series"})
            rows.push_back(PlaylistSectionsCompanion::insert({.playlistId = pl, .section = s}));
        const qint64 inserted = runTask(db.insertAll(rows, InsertMode::orIgnore));
        EXPECT_EQ(inserted, round == 0 ? 3 : 0);
    }
    EXPECT_EQ(raw.one("SELECT count(*) FROM playlist_sections"), "3");

    // A batch with one refused companion writes nothing.
    std::vector<ChannelsCompanion> batch;
    batch.push_back(ChannelsCompanion::insert({.playlistId = pl, .key = "x:1", .url = "u", .gen = 1}));
    batch.push_back(ChannelsCompanion{});
    EXPECT_THROW(runTask(db.insertAll(batch)), InvalidDataError);
    // A batch that fails in SQLite is rolled back as a whole.
    batch.back() = ChannelsCompanion::insert({.playlistId = 999, .key = "x:2", .url = "u", .gen = 1});
    EXPECT_THROW(runTask(db.insertAll(batch)), DatabaseError);
    EXPECT_EQ(raw.one("SELECT count(*) FROM channels"), "0");
}
