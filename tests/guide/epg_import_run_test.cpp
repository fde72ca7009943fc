// The guide import run on a real database file with guide files written to
// a temporary folder: a first import and a re-import with the same
// validators, the per-source failures that keep the visible guide, the links
// chosen by programmes, and the run in a worker thread of its own.

#include "data/epg_dao.h"
#include "guide/epg_import_run.h"

#include "frame/support/settings_db_fixture.h"

#include <QFile>

using namespace torvel;
using namespace torvel::test;

namespace {

// Builds small XMLTV files, passes them to the import run as jobs and checks the outcomes, the
// stored channels, the links and the programmes that stay visible. The text from guide goes
// through write to a file, fresh turns its path into a source entry, and job adds the playlist's
// two channels before run executes it. The runs of one test share a database, so each starts from
// the generation, validators and links the earlier ones left. Programmes count as visible when
// their generation is the source's current one.
QByteArray xmltvStamp(const QDateTime &t) { return t.toString("yyyyMMddHHmmss").toUtf8() + " +0000"; }

// A guide with the given channels; each channel of `withProgrammes` gets
// three hours of programmes around now.
QByteArray guide(const QStringList &channels, const QStringList &withProgrammes, bool cut = false)
{
    // Goes back an hour and then down to the full hour: at 14:25 the programmes run 13:00-14:00,
    // 14:00-15:00 and 15:00-16:00, so the middle one is on now. Subtracting first also gets the
    // date right just after midnight.
    QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
    start.setTime(QTime(start.time().hour(), 0));
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    for (const QString &c : channels)
        out +=
            "<channel id=\"" + c.toUtf8() + "\"><display-name>" + c.toUpper().toUtf8() + "</display-name></channel>\n";
    // Independent of the channel list above: a programme may name a channel the file never
    // declares, and some tests depend on that.
    for (const QString &c : withProgrammes)
        for (int p = 0; p < 3; ++p)
            out += "<programme start=\"" + xmltvStamp(start.addSecs(3600 * p)) + "\" stop=\"" +
                   xmltvStamp(start.addSecs(3600 * (p + 1))) + "\" channel=\"" + c.toUtf8() + "\"><title>Show " +
                   QByteArray::number(p) + "</title></programme>\n";
    // A cut guide lacks only its closing tag, so everything before it still parses and the missing
    // end is the only sign.
    if (!cut)
        out += "</tv>\n";
    return out;
}

struct ImportRunTest : SettingsDbFixture {
    EpgDao dao{*db};
    qint64 a = 0, b = 0;
    int files = 0;

    void SetUp() override
    {
        // The tests import for playlist 1; playlist 2 is there to hold a link of its own to a
        // shared source.
        runTask(db->execute("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p1', 'm3u_url'), "
                            "(2, 'p2', 'm3u_url')"));
        // The addresses only identify the sources. Nothing is downloaded here, as each job names a
        // local file.
        a = runTask(dao.ensureSource("http://127.0.0.1:1/a.xml"));
        b = runTask(dao.ensureSource("http://127.0.0.1:1/b.xml"));
    }
    // Each call writes a new numbered file, so an earlier guide is never overwritten. The file is
    // closed when the function returns, before an import opens it.
    QString write(const QByteArray &content)
    {
        const QString path = dir.file(QStringLiteral("guide%1.xml").arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    // A source with a downloaded file. The etag is optional and the last-modified value is left
    // empty, so without an etag the source has no validator at all.
    static EpgImportSource fresh(qint64 id, const QString &path, std::optional<QString> etag = std::nullopt)
    {
        return {id, true, path, std::move(etag), std::nullopt, true};
    }
    // The channels x:1 and x:2 ask for one.tv and two.tv. One past day is enough, as the first
    // programme from guide starts less than two hours ago.
    EpgImportJob job(QList<EpgImportSource> sources)
    {
        EpgImportJob j;
        j.playlistId = 1;
        j.sources = std::move(sources);
        j.channels = {{"x:1", "One", "one", QString("one.tv"), std::nullopt},
                      {"x:2", "Two", "two", QString("two.tv"), std::nullopt}};
        j.pastDays = 1;
        return j;
    }
    EpgImportResult run(EpgImportJob j) { return runTask(runEpgImport(*db, std::move(j))); }
    // Counts only the rows of the source's current generation, so programmes left by a failed
    // import would not show. A source without a state counts as generation 0.
    qint64 visibleProgrammes(qint64 source)
    {
        const auto state = runTask(dao.sourceState(source));
        return runTask(db->execute("SELECT count(*) FROM epg_programmes WHERE source_id = ? AND gen = ?",
                                   {source, state ? state->curGen : 0}))
            .rows.at(0)
            .at(0)
            .toInt();
    }
    QStringList storedIds(qint64 source)
    {
        QStringList ids;
        for (const EpgChannel &c : runTask(dao.storedChannels(source)))
            ids << c->xmlId;
        return ids;
    }
    // One text for each link of playlist 1, in the order the DAO returns them, such as
    // x:1->1/one.tv for a source with id 1.
    QStringList links()
    {
        QStringList out;
        for (const EpgMapEntry &e : runTask(dao.mapEntries(1)))
            out << e.channelKey + "->" + QString::number(e.sourceId) + "/" + e.xmlId;
        return out;
    }
};

TEST_F(ImportRunTest, FirstImportThenTheSameValidatorsSkipPassOne)
{
    const EpgImportResult first =
        run(job({fresh(a, write(guide({"one.tv", "two.tv", "three.tv"}, {"one.tv", "two.tv", "three.tv"})), "e1")}));
    // Two matched channels with three programmes each make 6. three.tv has programmes too, but no
    // channel of the playlist asks for it.
    EXPECT_EQ(first.outcomes.at(a), (EpgImportOutcome{std::nullopt, 6, true})) << "only the matched channels";
    EXPECT_EQ(first.mappedChannels, 2);
    EXPECT_EQ(storedIds(a), (QStringList{"one.tv", "three.tv", "two.tv"}));
    EXPECT_EQ(links(), (QStringList{QString("x:1->%1/one.tv").arg(a), QString("x:2->%1/two.tv").arg(a)}));
    EXPECT_TRUE(first.log.isEmpty()) << first.log.join('\n').toStdString();

    // Same etag, and a file whose channel list differs: the stored channels stay.
    const EpgImportResult again = run(job({fresh(a, write(guide({"one.tv"}, {"one.tv", "two.tv"})), " e1 ")}));
    // The spaces around e1 are ignored, so the validators match and pass 1 is skipped. The file no
    // longer declares two.tv, yet its three programmes are imported because the stored channel
    // list is used.
    EXPECT_EQ(again.outcomes.at(a), (EpgImportOutcome{std::nullopt, 6, false}));
    EXPECT_EQ(again.log, QStringList{QString("epg source %1: pass 1 skipped, stored channels reused").arg(a)});
    EXPECT_EQ(storedIds(a), (QStringList{"one.tv", "three.tv", "two.tv"}));
    // Skipping pass 1 still writes a new generation of programmes and switches to it.
    EXPECT_EQ(runTask(dao.sourceState(a))->curGen, 2);

    // Neither etag nor last-modified: pass 1 always runs.
    const EpgImportResult bare = run(job({fresh(a, write(guide({"one.tv"}, {"one.tv"})))}));
    // With pass 1 run again only one.tv is known, so 3 programmes are left and the stored channel
    // list shrinks to match.
    EXPECT_EQ(bare.outcomes.at(a), (EpgImportOutcome{std::nullopt, 3, true}));
    EXPECT_EQ(storedIds(a), QStringList{"one.tv"});
}

TEST_F(ImportRunTest, FailuresKeepTheVisibleGuide)
{
    struct Case {
        const char *name;
        QByteArray content; // empty: no file at that path
        std::optional<EpgSyncError> error;
        QString logPart; // empty: no log line
        qint64 visibleAfter;
    };
    // Programmes of allowed channels, none of which reads.
    QByteArray malformedTimes = guide({"one.tv", "two.tv"}, {"one.tv", "two.tv"});
    // Turns each start time into text that is no time while the XML stays well formed, so the
    // elements parse but their times do not.
    malformedTimes.replace("start=\"", "start=\"at ");
    QByteArray unparsed = guide({"one.tv", "two.tv"}, {"one.tv", "two.tv"});
    // A tag opened inside another tag is not well-formed XML, so here the programme elements
    // themselves fail to parse.
    unparsed.replace("<title>", "<title <title>");
    // The archive case begins with the zip signature, and its length is given as 4 + 9 = 13 bytes.
    // Each case expects 6 visible programmes, the number imported before the loop.
    const Case cases[] = {
        {"cut short", guide({"one.tv", "two.tv"}, {"one.tv"}, true), EpgSyncError::incomplete, "", 6},
        {"no programme for an allowed channel", guide({"one.tv", "two.tv"}, {"other.tv"}), EpgSyncError::emptyGuide, "",
         6},
        {"zip archive", QByteArray("PK\x03\x04zipzipzip", 13), EpgSyncError::unsupportedContent, "", 6},
        {"every programme's times malformed", malformedTimes, EpgSyncError::unreadableProgrammes, "", 6},
        {"no programme element parses", unparsed, EpgSyncError::unreadableProgrammes, "", 6},
        {"file gone", QByteArray(), EpgSyncError::storage, "pass 1 failed: GuideFileError", 6},
    };
    // The guide to be kept: two channels with three programmes each, stored under the etag e1.
    run(job({fresh(a, write(guide({"one.tv", "two.tv"}, {"one.tv", "two.tv"})), "e1")}));
    ASSERT_EQ(visibleProgrammes(a), 6);
    for (const Case &c : cases) {
        const QString path = c.content.isEmpty() ? dir.file("missing.xml") : write(c.content);
        // e2 differs from the stored e1, so pass 1 runs. The cases repeat it, so a failed run must
        // not store it: the next case would skip pass 1 and log that.
        const EpgImportResult r = run(job({fresh(a, path, "e2")}));
        EXPECT_EQ(r.outcomes.at(a).error, c.error) << c.name;
        EXPECT_EQ(r.outcomes.at(a).programmes, 0) << c.name;
        EXPECT_EQ(visibleProgrammes(a), c.visibleAfter) << c.name;
        EXPECT_EQ(storedIds(a), (QStringList{"one.tv", "two.tv"})) << c.name;
        EXPECT_EQ(r.log.join('\n').contains(c.logPart), true) << c.name;
        // Failures found in the guide's content are reported by the outcome alone; only the
        // missing file adds a log line.
        if (c.logPart.isEmpty()) {
            EXPECT_TRUE(r.log.isEmpty()) << c.name << r.log.join('\n').toStdString();
        }
        EXPECT_EQ(r.mappedChannels, 2) << c.name << ": links are still rewritten";
    }
    // The same empty guide where nothing is visible yet is imported and flipped.
    const EpgImportResult empty = run(job({fresh(b, write(guide({"one.tv"}, {"other.tv"})))}));
    // Source b has no visible guide to protect, so a guide with 0 matching programmes counts as a
    // success and becomes generation 1.
    EXPECT_EQ(empty.outcomes.at(b), (EpgImportOutcome{std::nullopt, 0, true}));
    EXPECT_EQ(runTask(dao.sourceState(b))->curGen, 1);
    // A first guide whose programmes all fail to read is no empty guide.
    const qint64 c = runTask(dao.ensureSource("http://127.0.0.1:1/c.xml"));
    const EpgImportResult unreadable = run(job({fresh(c, write(malformedTimes))}));
    // Pass 1 succeeded, hence the true, but the programmes it led to could not be read, so the
    // source never gets a current generation.
    EXPECT_EQ(unreadable.outcomes.at(c), (EpgImportOutcome{EpgSyncError::unreadableProgrammes, 0, true}));
    const std::optional<EpgSourceState> neverFlipped = runTask(dao.sourceState(c));
    EXPECT_EQ(neverFlipped ? neverFlipped->curGen : 0, 0);
}

TEST_F(ImportRunTest, LinksPreferACandidateWithProgrammes)
{
    // Source a knows one.tv without programmes; source b has them.
    const EpgImportResult r =
        run(job({fresh(a, write(guide({"one.tv"}, {}))), fresh(b, write(guide({"one.tv", "two.tv"}, {"one.tv"})))}));
    // Counts channels and not links: x:1 has two links below but counts once.
    EXPECT_EQ(r.mappedChannels, 2);
    // For x:1 source b comes before a although a is first in the job, because only b has
    // programmes for one.tv. Source a stays as a second link. two.tv is linked without programmes,
    // as no other source offers it.
    EXPECT_EQ(links(), (QStringList{QString("x:1->%1/one.tv").arg(b), QString("x:1->%1/one.tv").arg(a),
                                    QString("x:2->%1/two.tv").arg(b)}));

    // A manual link stays and gets no automatic row; with no usable source
    // nothing changes.
    runTask(dao.setManualLink(1, "x:2", a, "hand.tv"));
    EpgImportJob manual = job({fresh(a, write(guide({"one.tv"}, {"one.tv"})))});
    // The job has to carry the manual link as well as the database, since job leaves that list
    // empty. hand.tv is not in the guide file, and the link stays all the same.
    manual.manualLinks = {{"x:2", a, "hand.tv"}};
    run(manual);
    const QStringList afterManual = links();
    EXPECT_TRUE(afterManual.contains(QString("x:2->%1/hand.tv").arg(a)));
    EXPECT_FALSE(afterManual.contains(QString("x:2->%1/two.tv").arg(b)));
    // A source marked unusable and without a file. The run then maps 0 channels and leaves the
    // existing links alone instead of clearing them.
    const EpgImportResult none = run(job({{a, false, std::nullopt, std::nullopt, std::nullopt, false}}));
    EXPECT_EQ(none.mappedChannels, 0);
    EXPECT_EQ(links(), afterManual);
}

TEST_F(ImportRunTest, ProgrammesLinkedByAnotherPlaylistAreKept)
{
    // Playlist 2 links its channel x:9 to nine.tv in the same source. The job for playlist 1 knows
    // nothing of that link.
    runTask(dao.replaceAutomaticMappings(2, {{"x:9", a, "nine.tv", 1}}));
    const EpgImportResult r = run(job({fresh(a, write(guide({"one.tv", "nine.tv"}, {"one.tv", "nine.tv"})))}));
    // Three programmes for one.tv and three for nine.tv. Going by the job's own channels alone
    // would give 3 and take the guide away from playlist 2.
    EXPECT_EQ(r.outcomes.at(a).programmes, 6);
    EXPECT_EQ(runTask(dao.currentXmlIds(a)), (QSet<QString>{"one.tv", "nine.tv"}));
}

TEST_F(ImportRunTest, InAWorkerThreadAndStopped)
{
    const QString path = write(guide({"one.tv", "two.tv"}, {"one.tv", "two.tv"}));
    auto workers = std::make_shared<EpgImportWorkers>();
    const EpgImportResult r = runTask(runEpgImportInWorker(*db, job({fresh(a, path)}), workers));
    EXPECT_EQ(r.outcomes.at(a), (EpgImportOutcome{std::nullopt, 6, true}));
    EXPECT_EQ(r.mappedChannels, 2);

    auto stop = std::make_shared<EpgImportStop>();
    // Set before the run starts, so the run has to end with the exception before it switches the
    // source to a new generation.
    stop->requested = true;
    EXPECT_THROW(runTask(runEpgImport(*db, job({fresh(a, path)}), stop)), EpgImportStopped);
    // Generation 1 comes from the worker's import above; a completed second run would have made it
    // 2.
    EXPECT_EQ(runTask(dao.sourceState(a))->curGen, 1) << "nothing was written";

    // A failure in the worker (here a closed database) reaches the caller.
    auto closed = CatalogDatabase::open(dir.file("closed.sqlite"));
    closed->close();
    // Any exception type will do here: what counts is that the error crosses from the worker
    // thread to the caller.
    EXPECT_ANY_THROW(runTask(runEpgImportInWorker(*closed, job({fresh(a, path)}), workers)));
    workers->shutDown();
    // After shutDown the workers take no new job, not even one without sources, and the caller
    // gets the same exception as for a stopped run.
    EXPECT_THROW(runTask(runEpgImportInWorker(*db, job({}), workers)), EpgImportStopped);
}

} // namespace
