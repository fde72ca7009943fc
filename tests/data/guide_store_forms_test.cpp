// Each guide store operation in its two forms, on two copies of one real
// database file: the asynchronous form run by the store's own jobs, the
// worker-side form run inside one job of the test. Both must give the same
// value or error and leave the same guide tables behind.

#include "data/epg_dao.h"

#include "support/db_support.h"

#include <functional>
#include <variant>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// Counted in microseconds, which is why kHour is 3600 times 1,000,000. The seeded programmes start
// and stop at whole hours from this point, so the expected results can be worked out by adding
// minutes of shift.
const auto kStart = UtcMicros(Micros(1'700'000'000'000'000));
constexpr qint64 kHour = 3'600'000'000;
// Two keys with seeded links and one that matches no channel, so lookups by key also meet a key
// they have nothing for.
const QStringList kKeys{"x:1", "x:2", "x:none"};
// The link of x:1 as the seed resolves it: source 1's shift of 15 plus the channel's 30.
const ResolvedGuideLink kLinkOfOne{1, "a", 2, 45};

// Two playlists with live channels, two sources: source 1 has an older (1),
// a visible (2) and a pending (3) generation; source 2 is linked by nobody.
void seed(CatalogDatabase &db)
{
    // The time as the tables hold it, a plain integer, so that the statements below can place
    // programmes by adding and subtracting hours.
    const qint64 t = storedMicros(kStart);
    // Parents come before the rows that refer to them: playlists, then channels, then sources and
    // links. Channel x:2 has two links, one per source, and playlist 2 has a link to source 1
    // under an id playlist 1 does not use, which gives xmlIdsMappedElsewhere something to find. In
    // the programme text, %1 to %6 stand for -2, -1, 0, 1, 200 and 201 hours from kStart; each
    // arg() call fills the lowest marker left wherever it occurs, so the calls must stay in that
    // order.
    const QString sql[] = {
        "INSERT INTO playlists (id, uid, kind) VALUES (1, 'p1', 'xtream'), (2, 'p2', 'm3u_url')",
        "INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (1, 'live', 1, 1)",
        "INSERT INTO categories (id, playlist_id, section, ext_id, hidden, first_seen_gen, last_seen_gen) VALUES "
        "(10, 1, 'live', 'news', 0, 1, 1), (11, 1, 'live', 'hidden', 1, 1, 1)",
        "INSERT INTO channels (id, playlist_id, key, name, url, gen, epg_shift_min, epg_xml_id) VALUES "
        "(1, 1, 'x:1', 'one', 'u1', 1, 30, 'a'), (2, 1, 'x:2', 'Two', 'u2', 1, NULL, NULL), "
        "(3, 1, 'x:3', 'Three', 'u3', 1, NULL, NULL)",
        "INSERT INTO channel_categories (channel_id, category_id, gen, position) VALUES (1, 10, 1, 0), "
        "(2, 10, 1, 1), (3, 11, 1, 0)",
        "INSERT INTO epg_sources (id, url, shift_min, cur_gen, max_gen) VALUES (1, 'http://g/1.xml', 15, 2, 3), "
        "(2, 'http://g/2.xml', 0, 1, 1)",
        "INSERT INTO epg_channels (source_id, xml_id, display_names, icon) VALUES (1, 'a', '[\"A\"]', "
        "'http://i/a.png'), (1, 'b', '[\"B\", 2]', NULL), (2, 'z', '[]', NULL)",
        QString("INSERT INTO epg_programmes (source_id, xml_id, gen, start_utc, stop_utc, title) VALUES "
                "(1, 'a', 1, %1, %2, 'old'), (1, 'a', 2, %1, %2, 'before'), (1, 'a', 2, %2, %3, 'now'), "
                "(1, 'a', 2, %3, %4, 'next'), (1, 'b', 2, %2, %4, 'b now'), (1, 'a', 3, %2, %3, 'pending'), "
                "(1, 'a', 2, %5, %6, 'far ahead'), (2, 'z', 1, %2, %3, 'z')")
            .arg(t - 2 * kHour)
            .arg(t - kHour)
            .arg(t)
            .arg(t + kHour)
            .arg(t + 200 * kHour)
            .arg(t + 201 * kHour),
        "INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule, manual) VALUES "
        "(1, 'x:1', 1, 'a', 1, 0), (1, 'x:2', 1, 'b', 2, 0), (1, 'x:2', 2, 'z', 1, 0), (2, 'x:9', 1, 'c', 1, 0)",
    };
    // Programme rows are inserted without an id. Running the same statements in the same order on
    // both copies makes the generated ids agree, and guideTables compares those ids too.
    for (const QString &s : sql)
        runTask(db.execute(s));
}

// Turns the four guide tables into one line of text per row, so that two databases, or one before
// and after an operation, compare with a plain ==. Only these tables are covered: a case whose
// operation writes elsewhere needs its table added to the list.
QStringList guideTables(CatalogDatabase &db)
{
    // The fixed ORDER BY of each query keeps row order from causing a false difference. epg_map is
    // read with its rowid, so two forms that store the same links in a different order of
    // insertion do not count as equal.
    QStringList out;
    for (const char *sql :
         {"SELECT * FROM epg_sources ORDER BY id", "SELECT * FROM epg_channels ORDER BY source_id, xml_id",
          "SELECT * FROM epg_programmes ORDER BY id", "SELECT rowid, * FROM epg_map ORDER BY rowid"}) {
        for (const ResultRow &row : runTask(db.execute(sql)).rows) {
            QStringList cells;
            for (int i = 0; i < row.size(); ++i)
                cells << row.at(i).debugText();
            out << cells.join(QLatin1Char('|'));
        }
    }
    return out;
}

// What an operation gave: its value or the text of its error.
template <typename T>
using Outcome = std::variant<T, QString>;

// Turns a thrown DatabaseError into a value, so that failures can be compared like results. An
// exception of another type is not caught here and ends the running test. The callable must return
// something other than void, which cannot be a variant member, and other than QString, which would
// make both alternatives the same type.
template <typename Run>
auto outcomeOf(Run run) -> Outcome<decltype(run())>
{
    try {
        return run();
    } catch (const DatabaseError &e) {
        // The kind goes into the text as a number, so two errors with equal messages but different
        // kinds still count as different.
        return QString("%1: %2").arg(int(e.kind())).arg(e.message());
    }
}

// Tells whether a read found something, for whatever type it returned. Containers are asked
// through isEmpty() or empty(), optionals through has_value(), and numbers and bools must not be
// zero, so a read that answers false counts as empty. A NowNext needs both halves. A type matching
// none of these passes as true, as does the monostate that stands in for void.
template <typename T>
bool hasContent(const T &v)
{
    if constexpr (requires { v.isEmpty(); })
        return !v.isEmpty();
    else if constexpr (requires { v.empty(); })
        return !v.empty();
    else if constexpr (requires { v.has_value(); })
        return v.has_value();
    else if constexpr (std::is_arithmetic_v<T>)
        return v != T(0);
    else if constexpr (std::is_same_v<T, NowNext>)
        return v.now && v.next;
    else
        return true;
}

// What a case has to show besides agreement of its two forms: a read returns content and leaves
// the tables as seeded, a write succeeds and changes them, and a failing call gives an error and
// leaves them as seeded.
enum class Kind { reads, writes, fails };

// One operation with its value type hidden inside a std::function, so that cases returning
// different types fit in one array. The name is kept as a bare pointer and has to outlive the
// case, which string literals do.
struct Case {
    const char *name;
    Kind kind;
    // Runs both forms, each on its copy, and checks that they agree.
    std::function<void(CatalogDatabase &direct, CatalogDatabase &worker, Kind kind, const char *name)> check;
};

// What the two forms of one case gave, reduced to what the checks read.
struct Compared {
    bool agree = false;   // both gave the same value or the same error
    size_t index = 0;     // of the asynchronous form's outcome: 0 a value, 1 an error
    QString error;        // the asynchronous form's error, when it failed
    bool content = false; // the asynchronous form's value is not empty
};

// The checks of one case, once for all value types.
void checkCase(const Compared &c, CatalogDatabase &a, CatalogDatabase &b, const QStringList &seeded, Kind k,
               const char *n)
{
    // Agreement alone proves little: two forms that both fail, or both find nothing, agree as
    // well. The switch below rules that out for each kind.
    EXPECT_TRUE(c.agree) << n;
    EXPECT_EQ(guideTables(a), guideTables(b)) << n;
    // Each case does what it is there for, so that agreeing means something.
    switch (k) {
    case Kind::reads:
        // A failed ASSERT leaves only this function, so the remaining cases still run. It also
        // skips the content check, which would mean nothing without a value.
        ASSERT_EQ(c.index, 0u) << n << ": " << c.error.toStdString();
        EXPECT_TRUE(c.content) << n << " read nothing";
        EXPECT_EQ(guideTables(a), seeded) << n;
        break;
    case Kind::writes:
        ASSERT_EQ(c.index, 0u) << n << ": " << c.error.toStdString();
        // Comparing the first database with its seeded state is enough, since the check above
        // already held it against the second one.
        EXPECT_NE(guideTables(a), seeded) << n << " changed nothing";
        break;
    case Kind::fails:
        EXPECT_EQ(c.index, 1u) << n << " did not fail";
        // A failing operation must not leave part of its work behind, so the tables have to look
        // as they did before the call.
        EXPECT_EQ(guideTables(a), seeded) << n;
        break;
    }
}

// Builds a case from the two forms of one operation. Both callables must use the same arguments,
// or the comparison is between different calls. They are copied into the check, because it runs
// long after this function has returned.
template <typename Direct, typename Worker>
Case both(const char *name, Kind kind, Direct direct, Worker worker)
{
    auto check = [direct, worker](CatalogDatabase &a, CatalogDatabase &b, Kind k, const char *n) {
        // Taken before either form runs; later it would already contain the changes it is meant to
        // reveal.
        const QStringList seeded = guideTables(a);
        EpgDao dao(a);
        using T = decltype(runOn(b, worker));
        using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
        // Gives void operations a value, std::monostate, so that one outcome type serves all
        // cases. Value is derived from the worker-side form, so what the asynchronous form returns
        // must convert to it.
        auto run = [](auto call) -> Value {
            if constexpr (std::is_void_v<T>) {
                call();
                return {};
            } else {
                return call();
            }
        };
        // The asynchronous form works on the first database through the dao, the worker-side form
        // on the second inside a single job. Separate copies matter for writes: on a shared one,
        // the second form would start from what the first had changed.
        const Outcome<Value> viaJobs = outcomeOf([&] { return run([&] { return runTask(direct(dao)); }); });
        const Outcome<Value> inOneJob = outcomeOf([&] { return run([&] { return runOn(b, worker); }); });
        Compared c;
        // Variants holding different alternatives are never equal, so a value on one side and an
        // error on the other counts as disagreement.
        c.agree = viaJobs == inOneJob;
        c.index = viaJobs.index();
        // The index decides which alternative may be read, since std::get throws when asked for
        // the one not held.
        if (c.index == 1)
            c.error = std::get<1>(viaJobs);
        else
            c.content = hasContent(std::get<0>(viaJobs));
        checkCase(c, a, b, seeded, k, n);
    };
    return {name, kind, check};
}

// A programme of one hour starting the given number of hours after kStart. Hours 5 and 6, as used
// below, lie clear of the seeded rows, which end at hour 1 or start at hour 200.
Programme prog(const char *xml, qint64 startHour)
{
    return Programme({.xmlId = xml,
                      .startUtc = kStart + std::chrono::hours(startHour),
                      .stopUtc = kStart + std::chrono::hours(startHour + 1),
                      .title = "new"});
}

} // namespace

TEST(GuideStoreForms, WorkerSideFormsGiveWhatTheAsynchronousFormsGive)
{
    using C = SqlConnection;
    // The window from -90 to +180 minutes takes in the seeded rows around kStart and leaves out
    // the one at 200 hours. With x:1's shift of 45, 'now' is shown from -15 to +45 minutes and
    // 'next' from +45 to +105, so at +30 both halves of nowNextAt are filled.
    const auto from = kStart - 90min;
    const auto to = kStart + 3h;
    const auto t = kStart + 30min;
    // The first id has blanks and a capital where the seeded guide channel is plain 'b', so the
    // two forms must also treat such spelling alike. x:1 appears once for each source.
    const std::vector<EpgMapEntry> automatic{{"x:1", 1, " B ", 3}, {"x:1", 2, "z", 1}, {"x:3", 1, "a", 1}};
    // Each entry names the operation, its kind and the two forms with equal arguments. Entries do
    // not depend on their order, because the loop below gives each one new databases.
    const Case cases[] = {
        // sources
        both(
            "sourceState", Kind::reads, [](EpgDao &d) { return d.sourceState(1); },
            [](C &c) { return EpgDao::sourceState(c, 1); }),
        both(
            "requireSource", Kind::reads, [](EpgDao &d) { return d.requireSource(1); },
            [](C &c) { return EpgDao::requireSource(c, 1); }),
        both(
            "requireSource unknown", Kind::fails, [](EpgDao &d) { return d.requireSource(99); },
            [](C &c) { return EpgDao::requireSource(c, 99); }),
        both(
            "ensureSource", Kind::writes, [](EpgDao &d) { return d.ensureSource("http://g/3.xml"); },
            [](C &c) { return EpgDao::ensureSource(c, "http://g/3.xml"); }),
        both(
            "sourceByUrl", Kind::reads, [](EpgDao &d) { return d.sourceByUrl("http://g/2.xml"); },
            [](C &c) { return EpgDao::sourceByUrl(c, "http://g/2.xml"); }),
        both(
            "listSources", Kind::reads, [](EpgDao &d) { return d.listSources(); },
            [](C &c) { return EpgDao::listSources(c); }),
        both(
            "removeOrphanSources", Kind::writes, [](EpgDao &d) { return d.removeOrphanSources({"http://g/1.xml"}); },
            [](C &c) { return EpgDao::removeOrphanSources(c, {"http://g/1.xml"}); }),
        both(
            "setShiftMin", Kind::writes, [](EpgDao &d) { return d.setShiftMin(1, -60); },
            [](C &c) { return EpgDao::setShiftMin(c, 1, -60); }),
        both(
            "setShiftMin out of range", Kind::fails, [](EpgDao &d) { return d.setShiftMin(1, 1441); },
            [](C &c) { return EpgDao::setShiftMin(c, 1, 1441); }),
        both(
            "markSourceFetched", Kind::writes,
            [](EpgDao &d) { return d.markSourceFetched(1, QString("e"), kStart, QString("lm")); },
            [](C &c) { return EpgDao::markSourceFetched(c, 1, QString("e"), kStart, QString("lm")); }),
        // guide channels
        both(
            "storedChannels", Kind::reads, [](EpgDao &d) { return d.storedChannels(1); },
            [](C &c) { return EpgDao::storedChannels(c, 1); }),
        both(
            "replaceEpgChannels", Kind::writes,
            [](EpgDao &d) { return d.replaceEpgChannels(1, {EpgChannel({.xmlId = "n"})}); },
            [](C &c) { return EpgDao::replaceEpgChannels(c, 1, {EpgChannel({.xmlId = "n"})}); }),
        // generations
        both(
            "beginEpgGeneration", Kind::writes, [](EpgDao &d) { return d.beginEpgGeneration(1); },
            [](C &c) { return EpgDao::beginEpgGeneration(c, 1); }),
        both(
            "insertProgrammeChunk", Kind::writes,
            [](EpgDao &d) {
                // Generation 3 is above the visible 2, so it accepts rows. The next case sends a
                // chunk to generation 2 and expects an error.
                return d.insertProgrammeChunk(1, 3, {prog("a", 5), prog("b", 6)});
            },
            [](C &c) {
                return EpgDao::insertProgrammeChunk(c, 1, 3, {prog("a", 5), prog("b", 6)});
            }),
        both(
            "insertProgrammeChunk into the visible generation", Kind::fails,
            [](EpgDao &d) { return d.insertProgrammeChunk(1, 2, {prog("a", 5)}); },
            [](C &c) { return EpgDao::insertProgrammeChunk(c, 1, 2, {prog("a", 5)}); }),
        both(
            "flipEpgGeneration", Kind::writes,
            [](EpgDao &d) { return d.flipEpgGeneration(1, 3, QString("e"), kStart, std::nullopt); },
            [](C &c) { return EpgDao::flipEpgGeneration(c, 1, 3, QString("e"), kStart, std::nullopt); }),
        both(
            "discardEpgGeneration", Kind::writes, [](EpgDao &d) { return d.discardEpgGeneration(1, 3); },
            [](C &c) { return EpgDao::discardEpgGeneration(c, 1, 3); }),
        both(
            "discardEpgGeneration of the visible one", Kind::fails,
            [](EpgDao &d) { return d.discardEpgGeneration(1, 2); },
            [](C &c) { return EpgDao::discardEpgGeneration(c, 1, 2); }),
        both(
            "deleteOlderGenerations", Kind::writes, [](EpgDao &d) { return d.deleteOlderGenerations(1); },
            [](C &c) { return EpgDao::deleteOlderGenerations(c, 1); }),
        both(
            "deleteProgrammesInBatches", Kind::writes,
            [](EpgDao &d) { return d.deleteProgrammesInBatches(1, GenerationRange::above, 1); },
            [](C &c) { return EpgDao::deleteProgrammesInBatches(c, 1, GenerationRange::above, 1); }),
        both(
            "hasProgrammesInGeneration", Kind::reads, [](EpgDao &d) { return d.hasProgrammesInGeneration(1, 3); },
            [](C &c) { return EpgDao::hasProgrammesInGeneration(c, 1, 3); }),
        both(
            "currentXmlIds", Kind::reads, [](EpgDao &d) { return d.currentXmlIds(1); },
            [](C &c) { return EpgDao::currentXmlIds(c, 1); }),
        both(
            "purgeProgrammes", Kind::writes, [](EpgDao &d) { return d.purgeProgrammes(1, kStart, 1); },
            [](C &c) { return EpgDao::purgeProgrammes(c, 1, kStart, 1); }),
        // links
        both(
            "xmlIdsMappedElsewhere", Kind::reads, [](EpgDao &d) { return d.xmlIdsMappedElsewhere(1, 1); },
            [](C &c) { return EpgDao::xmlIdsMappedElsewhere(c, 1, 1); }),
        both(
            "mappedXmlIds", Kind::reads, [](EpgDao &d) { return d.mappedXmlIds(1); },
            [](C &c) { return EpgDao::mappedXmlIds(c, 1); }),
        both(
            "replaceAutomaticMappings", Kind::writes,
            [automatic](EpgDao &d) { return d.replaceAutomaticMappings(1, automatic); },
            [automatic](C &c) { return EpgDao::replaceAutomaticMappings(c, 1, automatic); }),
        both(
            "mapEntries", Kind::reads, [](EpgDao &d) { return d.mapEntries(1); },
            [](C &c) { return EpgDao::mapEntries(c, 1); }),
        both(
            "resolveGuideLinks", Kind::reads, [](EpgDao &d) { return d.resolveGuideLinks(1, kKeys, false); },
            [](C &c) { return EpgDao::resolveGuideLinks(c, 1, kKeys, false); }),
        both(
            "setManualLink", Kind::writes, [](EpgDao &d) { return d.setManualLink(1, "x:1", 2, " Z "); },
            [](C &c) { return EpgDao::setManualLink(c, 1, "x:1", 2, " Z "); }),
        both(
            "setManualLink without an id", Kind::fails, [](EpgDao &d) { return d.setManualLink(1, "x:1", 2, " "); },
            [](C &c) { return EpgDao::setManualLink(c, 1, "x:1", 2, " "); }),
        both(
            "resetToAutomatic", Kind::writes,
            [automatic](EpgDao &d) { return d.resetToAutomatic(1, "x:2", automatic); },
            [automatic](C &c) { return EpgDao::resetToAutomatic(c, 1, "x:2", automatic); }),
        // programmes by link
        both(
            "programmesInWindow", Kind::reads, [=](EpgDao &d) { return d.programmesInWindow(kLinkOfOne, from, to); },
            [=](C &c) { return EpgDao::programmesInWindow(c, kLinkOfOne, from, to); }),
        both(
            "programmesForChannels", Kind::reads,
            [=](EpgDao &d) { return d.programmesForChannels(1, kKeys, from, false, to); },
            [=](C &c) { return EpgDao::programmesForChannels(c, 1, kKeys, from, false, to); }),
        both(
            "programmesOfChannel", Kind::reads,
            [=](EpgDao &d) { return d.programmesOfChannel(1, "x:1", from, true, to); },
            [=](C &c) { return EpgDao::programmesOfChannel(c, 1, "x:1", from, true, to); }),
        both(
            "nowNextAt", Kind::reads, [=](EpgDao &d) { return d.nowNextAt(kLinkOfOne, t); },
            [=](C &c) { return EpgDao::nowNextAt(c, kLinkOfOne, t); }),
        both(
            "currentProgrammes", Kind::reads, [=](EpgDao &d) { return d.currentProgrammes(1, kKeys, t, false); },
            [=](C &c) { return EpgDao::currentProgrammes(c, 1, kKeys, t, false); }),
        both(
            "channelIcons", Kind::reads, [](EpgDao &d) { return d.channelIcons(1, kKeys); },
            [](C &c) { return EpgDao::channelIcons(c, 1, kKeys); }),
        both(
            "mappingChannels", Kind::reads, [](EpgDao &d) { return d.mappingChannels(1); },
            [](C &c) { return EpgDao::mappingChannels(c, 1); }),
    };
    // New databases for each case keep one case's writes out of the next. Both must be seeded
    // before the check, which takes its picture of the starting state from the first.
    for (const Case &c : cases) {
        TempDatabase direct;
        TempDatabase worker;
        seed(*direct.db);
        seed(*worker.db);
        c.check(*direct.db, *worker.db, c.kind, c.name);
    }
}

TEST(GuideStoreForms, KeyListsLongerThanOneStatementGiveOneMap)
{
    // One database serves both forms here, as they only read.
    TempDatabase direct;
    seed(*direct.db);
    QStringList keys;
    for (int i = 0; i < 1100; ++i)
        keys << QString("x:pad%1").arg(i);
    // The real keys follow 1100 that match no channel, 1103 in all. A form that looked only at the
    // first part of the list, or kept only one part's result, would be caught by their position at
    // the end.
    keys << kKeys;
    EpgDao dao(*direct.db);
    const auto t = kStart + 30min;
    const auto icons = runTask(dao.channelIcons(1, keys));
    // Only x:1 is expected: the guide channel linked to x:2 from source 1 has no icon, nor has the
    // one from source 2. The extra parentheses keep the macro from splitting the initializer at
    // its commas.
    EXPECT_EQ(icons, (QHash<QString, QString>{{"x:1", "http://i/a.png"}}));
    EXPECT_EQ(runOn(*direct.db, [&](SqlConnection &c) { return EpgDao::channelIcons(c, 1, keys); }), icons);
    const auto current = runTask(dao.currentProgrammes(1, keys, t, false));
    // The two linked channels have entries; the padding keys and x:none add none.
    EXPECT_EQ(current.keys().size(), 2);
    // Stops the test here if nothing is on, since the next check dereferences the value.
    ASSERT_TRUE(current.value("x:1").now);
    // Stored one to zero hours before the start, shown 45 minutes later.
    EXPECT_EQ((*current.value("x:1").now)->title, "now");
    EXPECT_EQ(runOn(*direct.db, [&](SqlConnection &c) { return EpgDao::currentProgrammes(c, 1, keys, t, false); }),
              current);
}
