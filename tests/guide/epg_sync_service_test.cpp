// The guide sync's reads on a real database file: the visible live channels
// with their stored keys, the manual links, the linked ids per source, the
// display-name language and the quiet cleanup.

#include "data/epg_dao.h"
#include "guide/epg_sync_service.h"

#include "frame/support/settings_db_fixture.h"

#include <stdexcept>

using namespace torvel;
using namespace torvel::test;

namespace {

struct SyncReads : SettingsDbFixture {
    EpgDao dao{*db};
    EpgSyncService service{*db, store, [this] { return platformLocale; }};
    QString platformLocale = "en_GB";

    void exec(const QString &sql, SqlArgs args = {}) { runTask(db->execute(sql, std::move(args))); }
    void SetUp() override
    {
        exec("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p1', 'm3u_url'), (2, 'p2', 'm3u_url')");
        exec("INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (1, 'live', 2, 3)");
        exec("INSERT INTO categories (id, playlist_id, section, ext_id, hidden) VALUES "
             "(10, 1, 'live', 'shown', 0), (11, 1, 'live', 'also', 0), (12, 1, 'live', 'hidden', 1)");
    }
    // A live channel of playlist 1 in the given categories.
    void addChannel(qint64 id, const char *key, qint64 gen, std::vector<qint64> categories, qint64 catchupDays = 0,
                    SqlArgs guideFields = {"Name", std::nullopt, std::nullopt, "namekey"})
    {
        SqlArgs args{id, key, gen, catchupDays};
        args.insert(args.end(), guideFields.begin(), guideFields.end());
        exec("INSERT INTO channels (id, playlist_id, key, url, gen, catchup_days, name, epg_xml_id, tvg_name, "
             "epg_name_key) VALUES (?, 1, ?, 'u', ?, ?, ?, ?, ?, ?)",
             args);
        for (qint64 c : categories)
            exec("INSERT INTO channel_categories (channel_id, category_id, gen, position) VALUES (?, ?, ?, 0)",
                 {id, c, gen});
    }
};

TEST_F(SyncReads, LiveChannelsAreTheVisibleOnesWithTheirStoredKeys)
{
    addChannel(1, "x:1", 2, {10, 11}, 3, {"TF1 HD", "TF1.fr", "TF1 tvg", ""});
    addChannel(2, "x:2", 2, {12}, 9);     // only in a hidden category
    addChannel(3, "x:3", 1, {10}, 9);     // an older generation
    addChannel(4, "bad key", 2, {10}, 7); // read, counted, skipped
    addChannel(5, "t:five", 2, {10, 12});
    const auto input = runTask(service.liveChannelsForMatching(1));
    EXPECT_EQ(input.maxCatchupDays, 7);
    ASSERT_EQ(input.channels.size(), 2);
    QStringList keys;
    for (const EpgMatchChannel &c : input.channels)
        keys << c.key.text();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"t:five", "x:1"}));
    const EpgMatchChannel &one = input.channels[input.channels[0].key.text() == "x:1" ? 0 : 1];
    EXPECT_EQ(one, EpgMatchChannel(parseItemKey("x:1"), "TF1 HD", QString(""), QString("TF1.fr"), QString("TF1 tvg")))
        << "the stored key is taken as it is, even when empty";
    EXPECT_EQ(runTask(service.liveChannelsForMatching(2)).channels.size(), 0);
}

// A channel listed only in hidden categories stays in the All list and
// plays by its number; a guide channel the user linked to it by hand is
// fetched, while its hidden neighbours without a manual link are not.
TEST_F(SyncReads, AManualLinkBringsAChannelOfHiddenCategoriesIntoTheMatching)
{
    const qint64 src = runTask(dao.ensureSource("http://g/1.xml"));
    addChannel(1, "x:1", 2, {10});
    addChannel(2, "x:2", 2, {12}, 4); // hidden only, linked by hand
    addChannel(3, "x:3", 2, {12}, 6); // hidden only, an automatic row
    addChannel(4, "x:4", 1, {12});    // linked by hand, an older generation
    runTask(dao.setManualLink(1, "x:2", src, "hand.two"));
    runTask(dao.setManualLink(1, "x:4", src, "hand.four"));
    runTask(dao.replaceAutomaticMappings(1, {{"x:3", src, "auto.three", 1}}));
    runTask(dao.setManualLink(2, "x:3", src, "other.playlist"));
    const auto input = runTask(service.liveChannelsForMatching(1));
    QStringList keys;
    for (const EpgMatchChannel &c : input.channels)
        keys << c.key.text();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"x:1", "x:2"}));
    EXPECT_EQ(input.maxCatchupDays, 4) << "the hidden channel without a manual link counts for nothing";
}

TEST_F(SyncReads, ManualLinksAndLinkedIds)
{
    const qint64 src = runTask(dao.ensureSource("http://g/1.xml"));
    const qint64 other = runTask(dao.ensureSource("http://g/2.xml"));
    runTask(dao.replaceAutomaticMappings(1, {{"x:1", src, "auto.one", 1}}));
    runTask(dao.setManualLink(1, "x:2", other, "Hand.Two"));
    runTask(dao.setManualLink(1, "x:3", src, "hand.three"));
    runTask(dao.setManualLink(1, "not a key", src, "skipped"));
    runTask(dao.replaceAutomaticMappings(2, {{"x:9", src, "from.two", 1}}));
    const QList<EpgManualLink> links = runTask(service.manualLinks(1));
    EXPECT_EQ(links, (QList<EpgManualLink>{EpgManualLink(parseItemKey("x:2"), other, "hand.two"),
                                           EpgManualLink(parseItemKey("x:3"), src, "hand.three")}));
    EXPECT_EQ(runTask(service.mappedXmlIds(src)), (QSet<QString>{"auto.one", "hand.three", "skipped", "from.two"}));
    EXPECT_EQ(runTask(service.mappedXmlIds(12345)), QSet<QString>{});
}

TEST_F(SyncReads, DisplayNameLanguageFollowsTheSettingThenThePlatform)
{
    struct Case {
        const char *setting; // stored JSON text, or none for the default
        const char *platform;
        const char *language;
    } cases[] = {
        {nullptr, "fr-CA", "fr"},      {"\"system\"", "fr_FR", "fr"}, {"\"system\"", "pt_BR", "en"},
        {"\"system\"", "AR_eg", "ar"}, {"\"system\"", "", "en"},      {"\"ar\"", "fr_FR", "ar"},
        {"\"fr\"", "en_US", "fr"},     {"\"xx\"", "ar_EG", "ar"}, // not allowed: reads as the default
    };
    for (const Case &c : cases) {
        loadRows(c.setting ? std::map<QString, QString>{{"locale", c.setting}} : std::map<QString, QString>{});
        platformLocale = c.platform;
        EXPECT_EQ(service.displayNameLanguage(), c.language) << (c.setting ? c.setting : "-") << " " << c.platform;
    }
    EXPECT_EQ(guideDisplayLanguage("system", []() -> QString { throw std::runtime_error("no locale"); }), "en");
    EXPECT_EQ(guideDisplayLanguage("system", {}), "en");
}

TEST_F(SyncReads, CleanupNeverFails)
{
    runTask(service.cleanupQuietly());
    db->close();
    runTask(service.cleanupQuietly());
}

} // namespace
