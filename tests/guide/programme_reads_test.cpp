// Programme reads on a seeded guide in a real database file: the now/next
// rule with overlaps and gaps, shifted links, link preference, programmes in
// a window, icons of the preferred guide channel, chunked keys, and the
// stream that follows links and sources.

#include "guide/programme_reads.h"

#include "data/settings_dao.h"
#include "data/support/db_support.h"
#include "frame/settings/settings_store.h"

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// 2024-05-01 00:00 UTC.
constexpr qint64 kDay = 1'714'521'600'000'000;
// A time on the seeded day. Hours may run to 24, so at(24) is the next midnight. The 60LL keeps
// the sum in 64 bits: at(20, 30) is 1230 minutes, or 73,800,000,000 microseconds, too much for 32
// bits.
UtcMicros at(int hour, int minute = 0) { return utcFromMicros(kDay + (hour * 60LL + minute) * 60'000'000); }

// A small guide in which each channel key stands for one situation: x:a for overlaps, x:b for a
// gap, x:shifted for a source with a shift, x:two and x:manual for competing links, x:gone for a
// deleted source. Tests rely on the exact times, so a change to one programme shifts the expected
// results of several.
struct SeededGuide : DatabaseFixture {
    EpgDao dao{db};
    qint64 src = 0, shifted = 0, gone = 0;

    // Stores the times as the source gives them; a shift is added only when programmes are read.
    void programme(qint64 source, const char *xml, qint64 gen, UtcMicros start, UtcMicros stop, const char *title)
    {
        exec(
            "INSERT INTO epg_programmes (source_id, xml_id, gen, start_utc, stop_utc, title) VALUES (?, ?, ?, ?, ?, ?)",
            {source, QString(xml), gen, storedMicros(start), storedMicros(stop), QString(title)});
    }
    // A manual link is stored with rule 0 and an automatic one with rule 1, always for playlist 1.
    void link(const char *key, qint64 source, const char *xml, bool manual = false)
    {
        exec(
            "INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule, manual) VALUES (1, ?, ?, ?, ?, ?)",
            {QString(key), source, QString(xml), manual ? 0 : 1, manual ? 1 : 0});
    }
    void SetUp() override
    {
        exec("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p1', 'xtream')");
        exec("INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (1, 'live', 1, 1)");
        // max_gen is ahead of cur_gen: generation 2 is stored but not yet shown, and reads have to
        // stay on generation 1 until cur_gen moves.
        exec("INSERT INTO epg_sources (id, url, cur_gen, max_gen) VALUES (1, 'http://g/1', 1, 2)");
        exec("INSERT INTO epg_sources (id, url, shift_min, cur_gen, max_gen) VALUES (2, 'http://g/2', 60, 1, 1)");
        // This source has to exist while its programme and link are inserted; it is deleted
        // further down.
        exec("INSERT INTO epg_sources (id, url, cur_gen, max_gen) VALUES (3, 'http://g/3', 1, 1)");
        src = 1, shifted = 2, gone = 3;
        // 'a' overlaps at 20:30; 'b' has a gap 21:00-21:15.
        programme(src, "a", 1, at(20), at(21), "A1");
        programme(src, "a", 1, at(20, 30), at(21, 30), "A2");
        programme(src, "a", 1, at(21), at(21, 45), "A3 starts before A2 ends");
        programme(src, "a", 1, at(21, 30), at(22), "A4");
        // Reaches past the current programmes on purpose. At 22:00 nothing of generation 1 is on
        // air, so a read that ignored the generation would return this title there.
        programme(src, "a", 2, at(20), at(23), "pending generation");
        programme(src, "b", 1, at(20), at(21), "B1");
        programme(src, "b", 1, at(21, 15), at(22), "B2");
        programme(shifted, "c", 1, at(19), at(20), "C1");
        // Uses the xml id 'a' again under another source, so a lookup by xml id without the source
        // would mix this title into x:a.
        programme(gone, "a", 1, at(20), at(21), "gone");
        link("x:a", src, "a");
        link("x:b", src, "b");
        link("x:shifted", shifted, "c");
        link("x:two", src, "a"); // lower rowid wins
        link("x:two", shifted, "c");
        link("x:manual", shifted, "c");
        // Inserted after the automatic link, so insertion order alone would favour 'c'; the manual
        // flag has to win.
        link("x:manual", src, "a", true);
        link("x:gone", gone, "a");
        exec("DELETE FROM epg_sources WHERE id = 3");
        // The icon of 'b' is two spaces and has to count as no icon at all.
        exec("INSERT INTO epg_channels (source_id, xml_id, icon) VALUES (1, 'a', 'http://i/a.png'), (1, 'b', '  '), "
             "(2, 'c', 'http://i/c.png')");
    }
    // "-" stands for no programme, which lets the case tables state absence as plain text.
    static QString titleOf(const std::optional<Programme> &p) { return p ? (*p)->title : QString("-"); }
};

// The interval includes its start and excludes its stop. One microsecond before 21:00 is still on
// air, and 21:00 itself is past. With start and stop both at 20:00 no instant is left to be on
// air.
TEST(ProgrammeTimingTest, AProgrammeIsFutureBeforeItsStartOnAirUntilItsStopThenPast)
{
    const Programme p({.startUtc = at(20), .stopUtc = at(21)});
    struct Case {
        UtcMicros t;
        ProgrammeTiming timing;
        const char *text;
    };
    const Case cases[] = {{at(19, 59), ProgrammeTiming::future, "ProgrammeTiming.future"},
                          {at(20), ProgrammeTiming::onAir, "ProgrammeTiming.onAir"},
                          {utcFromMicros(storedMicros(at(21)) - 1), ProgrammeTiming::onAir, "ProgrammeTiming.onAir"},
                          {at(21), ProgrammeTiming::past, "ProgrammeTiming.past"},
                          {at(23), ProgrammeTiming::past, "ProgrammeTiming.past"}};
    for (const Case &c : cases) {
        EXPECT_EQ(programmeTimingAt(p, c.t), c.timing) << c.text;
        EXPECT_EQ(programmeTimingText(programmeTimingAt(p, c.t)), QString::fromLatin1(c.text));
    }
    // A programme without length is never on air.
    const Programme instant({.startUtc = at(20), .stopUtc = at(20)});
    EXPECT_EQ(programmeTimingAt(instant, at(20)), ProgrammeTiming::past);
}

// Next is the first programme starting at or after the stop of the one on air, not simply the next
// start. For x:two at 20:10, A1 runs until 21:00: A2 at 20:30 is passed over and A3, starting at
// exactly 21:00, is taken. With nothing on air, next is the first later start.
TEST_F(SeededGuide, NowNextTakesTheLaterStartAndTheNextAfterNowsStop)
{
    struct Case {
        const char *key;
        UtcMicros t;
        const char *now, *next;
    } cases[] = {
        {"x:a", at(20, 45), "A2", "A4"},      // overlap: later start; A3 starts before A2 stops
        {"x:a", at(20, 30), "A2", "A4"},      // a start counts as on air
        {"x:a", at(22), "-", "-"},            // a stop does not
        {"x:a", at(19), "-", "A1"},           // before everything
        {"x:b", at(21, 5), "-", "B2"},        // gap
        {"x:b", at(21), "-", "B2"},           // the stop of B1
        {"x:shifted", at(20, 30), "C1", "-"}, // stored 19:00-20:00, +60 minutes
        {"x:shifted", at(19, 30), "-", "C1"},
        {"x:two", at(20, 10), "A1", "A3 starts before A2 ends"},
        {"x:manual", at(20, 10), "A1", "A3 starts before A2 ends"},
    };
    for (const Case &c : cases) {
        const auto map = runTask(dao.currentProgrammes(1, {c.key}, c.t, true));
        // A linked key is present even with nothing to show: x:a at 22:00 has neither now nor
        // next, yet must be in the map.
        ASSERT_TRUE(map.contains(c.key)) << c.key;
        EXPECT_EQ(titleOf(map.value(c.key).now), c.now) << c.key << " " << utcTimeText(c.t).toStdString();
        EXPECT_EQ(titleOf(map.value(c.key).next), c.next) << c.key << " " << utcTimeText(c.t).toStdString();
        // The in-memory pick agrees with the database's on the same programmes.
        const auto all = runTask(dao.programmesOfChannel(1, c.key, at(0), true, at(24)));
        EXPECT_EQ(pickNowNext(all, c.t), map.value(c.key)) << c.key;
    }
    // The returned programme carries the shifted times, 20:00 to 21:00 for a stored 19:00 to
    // 20:00, while its source and generation are those of the stored row.
    const auto shiftedPair = runTask(dao.currentProgrammes(1, {"x:shifted"}, at(20, 30), true)).value("x:shifted");
    EXPECT_EQ((*shiftedPair.now)->startUtc, at(20));
    EXPECT_EQ((*shiftedPair.now)->stopUtc, at(21));
    EXPECT_EQ((*shiftedPair.now)->sourceId, shifted);
    EXPECT_EQ((*shiftedPair.now)->gen, 1);

    const auto map = runTask(dao.currentProgrammes(1, {"x:a", "x:gone", "x:none"}, at(20, 45), false));
    EXPECT_EQ(map.keys(), QList<QString>{"x:a"}) << "keys without a usable link are absent";
}

// A programme belongs to the window when it starts before the window's end and stops after its
// start. For 20:40 to 21:30, A1 (20:00 to 21:00) counts although it began earlier.
TEST_F(SeededGuide, ProgrammesOfAWindowComeShiftedAndInOrder)
{
    const auto grid =
        runTask(dao.programmesForChannels(1, {"x:a", "x:shifted", "x:gone", "x:none"}, at(20, 40), true, at(21, 30)));
    // Unlike currentProgrammes, this read returns an entry for every key asked for; x:gone and
    // x:none come back with empty lists.
    ASSERT_EQ(grid.size(), 4);
    QStringList titles;
    for (const Programme &p : grid.value("x:a"))
        titles << p->title;
    EXPECT_EQ(titles, (QStringList{"A1", "A2", "A3 starts before A2 ends"})) << "A4 starts at the window's end";
    ASSERT_EQ(grid.value("x:shifted").size(), 1);
    EXPECT_EQ(grid.value("x:shifted").front()->startUtc, at(20));
    EXPECT_TRUE(grid.value("x:gone").isEmpty());
    EXPECT_TRUE(grid.value("x:none").isEmpty());
    EXPECT_TRUE(runTask(dao.programmesOfChannel(1, "x:none", at(0), true, at(24))).isEmpty());
    // The window bounds move with the shift: 20:00-20:59 shows C1 (19:00-20:00 stored).
    EXPECT_EQ(runTask(dao.programmesOfChannel(1, "x:shifted", at(20), true, at(20, 59))).size(), 1);
    // C1 is shown until 21:00, and a stop on the window's start does not count as overlap.
    EXPECT_TRUE(runTask(dao.programmesOfChannel(1, "x:shifted", at(21), true, at(22))).isEmpty());
}

// Both links of x:blank are automatic, so the one inserted first wins and leads to the blank icon.
// The usable icon of the second link must not step in, which is why x:blank is missing from the
// result, as is x:b.
TEST_F(SeededGuide, IconsComeOnlyFromThePreferredGuideChannel)
{
    link("x:blank", src, "b"); // preferred, blank icon
    link("x:blank", shifted, "c");
    const auto icons = runTask(loadEpgChannelIcons(db, 1, {"x:a", "x:two", "x:manual", "x:blank", "x:gone", "x:b"}));
    const QHash<QString, QString> expected{
        {"x:a", "http://i/a.png"}, {"x:two", "http://i/a.png"}, {"x:manual", "http://i/a.png"}};
    EXPECT_EQ(icons, expected);
}

TEST_F(SeededGuide, ManyKeysGoInChunksAndEveryLinkedKeyOnce)
{
    QStringList keys;
    // One transaction holds all the inserts. The lambda also fills keys by reference, so the list
    // is complete only after runOn has returned.
    runOn(db, [&](SqlConnection &c) {
        c.transaction([&](SqlConnection &tx) {
            for (int i = 0; i < 1234; ++i) {
                keys << QString("x:n%1").arg(i);
                tx.execute("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule) VALUES (1, ?, 1, "
                           "'a', 1)",
                           {keys.back()});
            }
        });
    });
    keys << "x:none";
    const auto map = runTask(dao.currentProgrammes(1, keys, at(20, 45), true));
    // 1234 linked keys, without x:none. The first and the last of them are checked below, so the
    // outer chunks are both covered.
    ASSERT_EQ(map.size(), 1234);
    EXPECT_EQ(titleOf(map.value("x:n0").now), "A2");
    EXPECT_EQ(titleOf(map.value("x:n1233").now), "A2");
    // One more than above, because this read also answers for the unlinked x:none.
    EXPECT_EQ(runTask(dao.programmesForChannels(1, keys, at(20), true, at(21))).size(), 1235);
}

TEST_F(SeededGuide, TheStreamFollowsLinksAndSourcesAtTheClocksTime)
{
    // The clock lambda copies this pointer, so the stream can keep asking for the time while the
    // test changes it.
    auto now = std::make_shared<UtcMicros>(at(20, 45));
    auto log = startCollecting(nowNextForChannels(
        db, 1, {"x:a", "x:new"}, [now] { return *now; }, true));
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 1; }));
    EXPECT_EQ(log->values[0].keys(), QList<QString>{"x:a"});
    EXPECT_EQ(titleOf(log->values[0].value("x:a").now), "A2");

    *now = at(21, 40);
    // The clock has to be moved before this insert: the insert triggers the read, and the read
    // takes the time at that moment.
    link("x:new", src, "b"); // a new link: same generation, new map, read at the new time
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 2; }));
    EXPECT_EQ(titleOf(log->values[1].value("x:a").now), "A4");
    EXPECT_EQ(titleOf(log->values[1].value("x:new").now), "B2");

    // Neither key is linked to source 2, so this update must not emit. An extra value would take
    // index 2, where the flipped generation is expected below.
    exec("UPDATE epg_sources SET shift_min = 0 WHERE id = 2"); // nothing of ours changes
    exec("UPDATE epg_sources SET cur_gen = 2 WHERE id = 1");   // the flip shows the pending generation
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 3; }));
    // In generation 2 'a' runs from 20:00 to 23:00, which covers the clock's 21:40. Nothing of 'b'
    // was stored in that generation, so x:new stays in the map with an empty pair.
    EXPECT_EQ(titleOf(log->values[2].value("x:a").now), "pending generation");
    EXPECT_EQ(log->values[2].value("x:new"), NowNext{});
}

} // namespace

namespace {

TEST_F(SeededGuide, TheOverlayFollowsTheShiftRuleSetting)
{
    // x:own has a shift of its own: +60 minutes unless every channel takes only its source's.
    exec("INSERT INTO channels (playlist_id, key, url, gen, epg_shift_min) VALUES (1, 'x:own', 'u', 1, 60)");
    link("x:own", src, "b");
    // The stored settings are loaded before the overlay starts watching, so the first value
    // already follows the setting.
    SettingsStore settings(std::make_shared<SettingsDao>(db));
    runTask(settings.load());
    NowNextOverlayLoader overlay(db, settings, [] { return at(20, 30); });
    auto log = startCollecting(overlay.watch(1, {"x:own"}));
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 1; }));
    EXPECT_EQ(titleOf(log->values[0].value("x:own").now), "-") << "B1 is shown 21:00-22:00";
    EXPECT_EQ(titleOf(log->values[0].value("x:own").next), "B1");

    // No guide row changes here, so the second value comes from the setting alone. Without the
    // channel's own 60 minutes, B1 is back at 20:00 to 21:00 and on air at 20:30, and B2 at 21:15
    // is next.
    runTask(settings.write(settings::epgOverrideAll, true));
    ASSERT_TRUE(waitUntil([&] { return log->values.size() == 2; }));
    EXPECT_EQ(titleOf(log->values[1].value("x:own").now), "B1");
    EXPECT_EQ(titleOf(log->values[1].value("x:own").next), "B2");
}

} // namespace
