// The playlist form's rules and its check-and-save flow, over a real
// database file and credential store, a temporary support folder and a probe
// whose answers the tests choose (and can hold until cancelled).

#include "ui/playlists/playlist_form_model.h"

#include "frame/async/async_completer.h"
#include "frame/l10n/app_localizations.h"
#include "frame/support/credential_fixture.h"
#include "frame/support/qt_printers.h"
#include "sources/playlist_duplicates.h"
#include "sources/playlist_service.h"
#include "sources/playlists_dao.h"
#include "ui/kit/theme.h"
#include "ui/playlists/playlist_form_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <functional>
#include <vector>

namespace torvel {
namespace {

using test::runTask;
using test::waitUntil;
using ProbeKind = PlaylistProbeResult::Kind;

const QString kGetLink = QStringLiteral("http://panel.example:8080/get.php?username=ann&password=p%2Fw&type=m3u");

PlaylistProbeResult probeOf(ProbeKind kind) { return PlaylistProbeResult::of(kind); }

// The bytes are taken by value because a generator's body runs when it is read, possibly after the
// caller's expression has ended. The coroutine frame then owns its copy, where a reference could
// dangle.
QCoro::AsyncGenerator<QByteArray> oneChunk(QByteArray bytes) { co_yield bytes; }

M3uUpload uploadOf(const QString &name, const QByteArray &bytes)
{
    M3uUpload upload;
    upload.displayName = name;
    // `open` is a factory that holds its own copy of the bytes. Each call makes a new generator
    // from the start, so the upload can be read later and more than once.
    upload.open = [bytes] { return oneChunk(bytes); };
    return upload;
}

// A file that cannot be opened reads as empty. A test comparing contents then fails on the
// comparison and needs no check of its own for existence.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers every probe with `next`; with `hold`, waits until `release()` or
// until the probe's token is cancelled.
class FakeProber : public PlaylistProber {
public:
    // A held probe reads this when it is let go, not when it was called, so a test may still
    // change the answer while the probe waits.
    PlaylistProbeResult next = probeOf(ProbeKind::ok);
    bool hold = false;
    // Counted as soon as a probe begins, before any waiting. Tests use it to see that a check has
    // started, and, by comparing it before and after, that a submit stopped before reaching the
    // server.
    int calls = 0;
    QString lastPassword;
    QString lastPath;
    QByteArray lastFileBytes;

    // Lets the latest held probe go on. Before any probe was held there is no gate, and the call
    // does nothing.
    void release()
    {
        if (gate_)
            gate_->complete();
    }

    QCoro::Task<PlaylistProbeResult> probeXtreamLogin(QString, std::optional<QString>, QString, QString password,
                                                      std::optional<QString>, bool, CancelToken cancel) override
    {
        lastPassword = password;
        return answer(cancel);
    }
    QCoro::Task<PlaylistProbeResult> probeM3uUrl(QString, bool, std::optional<QString>, CancelToken cancel) override
    {
        return answer(cancel);
    }
    QCoro::Task<PlaylistProbeResult> probeM3uFile(QString path, CancelToken cancel) override
    {
        lastPath = path;
        // The contents are read during the probe because the staged copy is a passing thing: it is
        // renamed or deleted later, and a test looking afterwards could no longer tell what was
        // checked.
        lastFileBytes = readAll(path);
        return answer(cancel);
    }

private:
    QCoro::Task<PlaylistProbeResult> answer(CancelToken cancel)
    {
        ++calls;
        if (hold) {
            // The local copy ties this call to its own gate, since a later held probe puts a new
            // one into `gate_`. `release()` and the token's cancel callback both complete the
            // gate, so either of them wakes the call.
            const CompleterPtr gate = gate_ = makeCompleter();
            CancelRegistration registration = cancel.onCancel([gate](const QString &) { gate->complete(); });
            co_await awaitCompleter(gate);
            // An open gate does not say who opened it. The token is asked afterwards, so a
            // cancelled probe answers `cancelled` and not the `next` result, which might be a
            // success.
            if (cancel.isCancelled())
                co_return probeOf(ProbeKind::cancelled);
        }
        co_return next;
    }
    CompleterPtr gate_;
};

// A save that first waits for its gate (when there is one).
QCoro::Task<SavePlaylistResult> saveAfterGate(CompleterPtr gate, PlaylistService &service, PlaylistDraft draft,
                                              std::optional<PlaylistProbeResult> checked,
                                              std::optional<qint64> editedId, QString uid, int *finished,
                                              qint64 *savedId)
{
    // A null gate means no waiting. The gate comes in by value, so the one in place when the save
    // started is the one it waits for, whatever the fixture holds later.
    if (gate)
        co_await awaitCompleter(gate);
    QCoro::Task<SavePlaylistResult> save = service.savePlaylist(std::move(draft), std::move(checked), editedId, uid);
    const SavePlaylistResult result = co_await save;
    // The count and the id are set one after the other with no suspension between them, so a test
    // that has waited for the count can read the id. If the save throws, the `co_await` above
    // passes the exception on and both stay as they were.
    ++*finished;
    *savedId = result.id;
    co_return result;
}

// Couples the form's services to a real database, credential store and folder, with a chosen
// prober and file picker. The lambdas and connections hold `this`, so the form models must not
// outlive the fixture; the tests keep them as locals.
class PlaylistFormTest : public test::CredentialFixture {
protected:
    AppLocalizationsEn en;
    test::TempDir support;
    std::shared_ptr<FakeProber> prober = std::make_shared<FakeProber>();
    // Collects the ids for which the playlist service asks for a sync. It is declared before
    // `service`, whose callback writes to it.
    std::vector<qint64> syncs;
    PlaylistService service{db(), store(), [this](qint64 id) { syncs.push_back(id); }};
    PlaylistsDao playlists{db()};
    std::vector<M3uUpload> picks; // what the fake file picker returns, in turn
    QStringList focus;
    // Each entry is a playlist id and whether the form asks for the first sync: true after adding
    // a playlist, false after an edit. It is filled by the model's `saved` signal, so a save whose
    // page is gone adds nothing here.
    std::vector<std::pair<qint64, bool>> saves;
    // Calls the form has put off until after a frame. They run when a test calls `runFrames()`,
    // which makes the moment before the frame something a test can look at.
    std::vector<std::function<void()>> frames;
    int uids = 0;
    bool pickerUnavailable = false;
    CompleterPtr saveGate; // when set, saves wait for it
    int savesStarted = 0;
    int savesFinished = 0;
    qint64 lastSavedId = 0;

    PlaylistFormServices services()
    {
        PlaylistFormServices s;
        s.prober = prober;
        s.readSecret = [this](QString key) { return store().read(key); };
        s.findDuplicate = [this](PlaylistDraft d, std::optional<qint64> id) {
            return findDuplicatePlaylist(playlists, std::move(d), id);
        };
        s.savePlaylist = [this](PlaylistDraft d, std::optional<PlaylistProbeResult> r, std::optional<qint64> id,
                                QString uid) {
            // Counted before the gate is waited on, so a test can see that a save has begun and is
            // being held. The finish counter and the id go in as pointers to the fixture, because
            // the form itself may be gone by then.
            ++savesStarted;
            return saveAfterGate(saveGate, service, std::move(d), std::move(r), id, uid, &savesFinished, &lastSavedId);
        };
        // Three answers are possible. A picker that cannot open throws, an empty list returns
        // nothing as a cancelled pick does, and otherwise the files are handed out in the order
        // they were pushed.
        s.pickFile = [this]() -> QCoro::Task<std::optional<M3uUpload>> {
            if (pickerUnavailable)
                throw FilePickerUnavailable();
            if (picks.empty())
                co_return std::nullopt;
            M3uUpload next = picks.front();
            picks.erase(picks.begin());
            co_return next;
        };
        s.appSupportFolder = [dir = support.path()]() -> QCoro::Task<QString> { co_return dir; };
        // Ids are numbered instead of random: the counter is padded with zeros to twelve digits,
        // so the first form gets `00000000-0000-4000-8000-000000000001`. Each test starts again
        // from there.
        s.newUid = [this] { return QStringLiteral("00000000-0000-4000-8000-%1").arg(++uids, 12, 10, QChar(u'0')); };
        s.afterFrame = [this](std::function<void()> call) { frames.push_back(std::move(call)); };
        return s;
    }

    std::unique_ptr<PlaylistFormModel> form(PlaylistFormParams params)
    {
        // The signals are recorded from the moment the model is built. What the constructor itself
        // might emit is not seen, and the connections end with the model.
        auto m = std::make_unique<PlaylistFormModel>(std::move(params), services(), en);
        QObject::connect(m.get(), &PlaylistFormModel::focusRequested, [this](const QString &key) { focus << key; });
        QObject::connect(m.get(), &PlaylistFormModel::saved,
                         [this](qint64 id, bool firstSync) { saves.emplace_back(id, firstSync); });
        return m;
    }
    std::unique_ptr<PlaylistFormModel> addXtream(std::optional<QString> url = std::nullopt)
    {
        return form(addXtreamFormParams(en, std::move(url)));
    }
    std::unique_ptr<PlaylistFormModel> addM3u(M3uSource source = M3uSource::url)
    {
        return form(addM3uFormParams(en, source));
    }
    // The row is read from the database for each form, so an edit opened after a save starts from
    // what was really stored.
    std::unique_ptr<PlaylistFormModel> edit(qint64 id) { return form(editPlaylistFormParams(en, get(id))); }

    static void fillXtream(PlaylistFormModel &m, const QString &user = QStringLiteral("alice"))
    {
        m.xtreamPart()->setServerText(QStringLiteral("http://10.0.0.5:8080"));
        m.xtreamPart()->setUsernameText(user);
        m.xtreamPart()->setPasswordText(QStringLiteral("s3cret"));
    }
    void runFrames()
    {
        // The list is swapped out before anything runs. A call that queues another one then adds
        // to the new list, which waits for the next frame, and does not change the vector being
        // walked.
        auto pending = std::exchange(frames, {});
        for (auto &f : pending)
            f();
    }
    Playlist get(qint64 id)
    {
        const std::optional<Playlist> p = runTask(playlists.getPlaylist(id));
        // A missing row is reported as a failure, and an empty playlist is returned so that the
        // test can go on to its other expectations.
        EXPECT_TRUE(p.has_value()) << id;
        return p.value_or(Playlist{});
    }
    // A playlist saved through a form of its own; returns its id.
    qint64 stored(const std::function<void(PlaylistFormModel &)> &fill,
                  std::function<std::unique_ptr<PlaylistFormModel>()> make = {})
    {
        auto m = make ? make() : addXtream();
        fill(*m);
        runTask(m->submit());
        // `submit()` ends with the check; the save it starts runs on by itself. The `saved` signal
        // has to be waited for before there is an id to return.
        EXPECT_TRUE(waitUntil([&] { return !saves.empty(); }));
        const qint64 id = saves.empty() ? 0 : saves.back().first;
        // What this save recorded is wiped, so the lists hold just what the test does afterwards.
        // The prober's count is left alone, which is why callers note it down before they compare.
        saves.clear();
        syncs.clear();
        focus.clear();
        return id;
    }
    QStringList storedFiles() { return QDir(support.path() + QStringLiteral("/playlists")).entryList(QDir::Files); }
};

// ---- form tables ---------------------------------------------------------------

TEST_F(PlaylistFormTest, FieldMessagesShowOnlyAfterTheFirstSubmitAndFollowTheText)
{
    // An empty `mend` skips the last step of a case. The name's limit counts code points: 60 emoji
    // pass although they fill 120 UTF-16 units, and 61 are too long, just like 61 plain letters.
    struct Case {
        const char *name;
        PlaylistFormMode mode;
        std::function<void(PlaylistFormModel &)> fill;
        FormField field;
        const char *message;
        std::function<void(PlaylistFormModel &)> mend;
    } cases[] = {
        {"empty server", PlaylistFormMode::xtream, [](PlaylistFormModel &) {}, FormField::server,
         "This field is required",
         [](PlaylistFormModel &m) { m.xtreamPart()->setServerText(QStringLiteral("panel.example")); }},
        {"server with a space", PlaylistFormMode::xtream,
         [](PlaylistFormModel &m) { m.xtreamPart()->setServerText(QStringLiteral("http://pan el.example")); },
         FormField::server, "Remove the spaces",
         [](PlaylistFormModel &m) { m.xtreamPart()->setServerText(QStringLiteral("http://panel.example")); }},
        {"ftp server",
         PlaylistFormMode::xtream,
         [](PlaylistFormModel &m) { m.xtreamPart()->setServerText(QStringLiteral("ftp://panel.example")); },
         FormField::server,
         "Only http:// or https:// links are allowed",
         {}},
        {"login inside the address",
         PlaylistFormMode::xtream,
         [](PlaylistFormModel &m) { m.xtreamPart()->setServerText(QStringLiteral("http://ann:pw@panel.example")); },
         FormField::server,
         "Enter the address without the username and password",
         {}},
        {"bad port",
         PlaylistFormMode::xtream,
         [](PlaylistFormModel &m) { m.xtreamPart()->setServerText(QStringLiteral("http://panel.example:99999")); },
         FormField::server,
         "Invalid port",
         {}},
        {"user name with a tab", PlaylistFormMode::xtream,
         [](PlaylistFormModel &m) { m.xtreamPart()->setUsernameText(QStringLiteral("al\tice")); }, FormField::username,
         "Remove the control characters",
         [](PlaylistFormModel &m) { m.xtreamPart()->setUsernameText(QStringLiteral("alice")); }},
        {"empty password", PlaylistFormMode::xtream, [](PlaylistFormModel &) {}, FormField::password,
         "This field is required", [](PlaylistFormModel &m) { m.xtreamPart()->setPasswordText(QStringLiteral("pw")); }},
        {"61 characters of name", PlaylistFormMode::m3uUrl,
         [](PlaylistFormModel &m) { m.namePart()->setText(QString(61, u'n')); }, FormField::name, "Too long",
         [](PlaylistFormModel &m) { m.namePart()->setText(QString(60, u'n')); }},
        {"61 code points of emoji", PlaylistFormMode::m3uUrl,
         [](PlaylistFormModel &m) { m.namePart()->setText(QString(QStringLiteral("😀")).repeated(61)); },
         FormField::name, "Too long",
         [](PlaylistFormModel &m) { m.namePart()->setText(QString(QStringLiteral("😀")).repeated(60)); }},
        {"accented custom agent", PlaylistFormMode::m3uUrl,
         [](PlaylistFormModel &m) {
             m.optionsPart()->setUaChoice(UaChoice::custom);
             m.optionsPart()->setCustomUserAgentText(QStringLiteral("Lecteur/1 é"));
         },
         FormField::userAgent, "Invalid value",
         [](PlaylistFormModel &m) { m.optionsPart()->setCustomUserAgentText(QStringLiteral("Lecteur/1")); }},
        {"custom agent with a tab", PlaylistFormMode::m3uUrl,
         [](PlaylistFormModel &m) {
             m.optionsPart()->setUaChoice(UaChoice::custom);
             m.optionsPart()->setCustomUserAgentText(QStringLiteral("Box\tOne"));
         },
         FormField::userAgent, "Remove the control characters",
         [](PlaylistFormModel &m) { m.optionsPart()->setUaChoice(UaChoice::vlc); }},
        {"second guide row not http", PlaylistFormMode::m3uUrl,
         [](PlaylistFormModel &m) {
             m.guidePart()->append();
             m.guidePart()->edit(1, QStringLiteral("ftp://guide.example/x.xml"));
         },
         FormField::epg, "Only http:// or https:// links are allowed",
         [](PlaylistFormModel &m) { m.guidePart()->edit(1, QString()); }},
        {"empty playlist link",
         PlaylistFormMode::m3uUrl,
         [](PlaylistFormModel &m) { m.m3uPart()->setUrlText(QString()); },
         FormField::m3uUrl,
         "This field is required",
         {}},
        {"no file",
         PlaylistFormMode::m3uFile,
         [](PlaylistFormModel &) {},
         FormField::m3uFile,
         "This field is required",
         {}},
    };
    for (const Case &c : cases) {
        auto m = addXtream();
        m->setMode(c.mode);
        // The M3U link is filled in unless it is the field under test, so in the name, agent and
        // guide cases the link raises no issue of its own.
        if (c.mode == PlaylistFormMode::m3uUrl && c.field != FormField::m3uUrl)
            m->m3uPart()->setUrlText(QStringLiteral("http://lists.example/tv.m3u"));
        c.fill(*m);
        // Before the first submit every field is silent, even those already wrong, so an untouched
        // form does not open full of messages.
        for (FormField f : {FormField::server, FormField::username, FormField::password, FormField::m3uUrl,
                            FormField::m3uFile, FormField::name, FormField::epg, FormField::userAgent})
            EXPECT_EQ(m->fieldMessage(f), QString()) << c.name << " before submit: " << enumText(f).toStdString();

        runTask(m->submit());
        EXPECT_EQ(m->fieldMessage(c.field), QString::fromUtf8(c.message)) << c.name;
        // Field issues stop a submit before the check, so no request goes out for a form that
        // cannot be saved.
        EXPECT_EQ(prober->calls, 0) << c.name;
        if (c.field == FormField::epg) {
            // A guide link's message belongs to its row as well as to the field. The case puts the
            // bad link into the second row, and the issue must be found at index 1. Emptying that
            // row mends it, since an empty guide row is allowed.
            EXPECT_EQ(m->guidePart()->rowIssue(1), InputIssue::notHttp) << c.name;
        }
        if (c.mend) {
            // After the first submit the messages follow the text: mending the field clears its
            // message at once, without another submit.
            c.mend(*m);
            EXPECT_EQ(m->fieldMessage(c.field), QString()) << c.name << " mended";
        }
    }
}

TEST_F(PlaylistFormTest, AFailedSubmitFocusesTheFirstFieldWithAnIssueInFormOrder)
{
    // Server, password and name are all at fault here and get mended one at a time. Each submit
    // must focus the topmost one left: server, then password, then name.
    auto m = addXtream();
    m->xtreamPart()->setUsernameText(QStringLiteral("alice"));
    m->namePart()->setText(QString(61, u'n'));
    runTask(m->submit());
    EXPECT_EQ(focus, QStringList{QStringLiteral("playlists-server-field")});

    focus.clear();
    m->xtreamPart()->setServerText(QStringLiteral("panel.example"));
    runTask(m->submit());
    EXPECT_EQ(focus, QStringList{QStringLiteral("playlists-password-field")});

    focus.clear();
    m->xtreamPart()->setPasswordText(QStringLiteral("pw"));
    runTask(m->submit());
    EXPECT_EQ(focus, QStringList{QStringLiteral("playlists-name-field")});

    // Guide rows and the custom agent move no focus.
    focus.clear();
    // An emptied name is valid, because the form then takes one from the source. The guide link is
    // the one fault left, and it stops the submit without moving the focus.
    m->namePart()->setText(QString());
    m->guidePart()->edit(0, QStringLiteral("ftp://guide.example"));
    runTask(m->submit());
    EXPECT_EQ(focus, QStringList{});
    EXPECT_EQ(prober->calls, 0);
}

TEST_F(PlaylistFormTest, AnEmptyNameTakesOneFromTheSource)
{
    struct Case {
        const char *name;
        PlaylistFormMode mode;
        QString text;
        std::optional<M3uUpload> file;
        const char *expected;
    } cases[] = {
        {"server host", PlaylistFormMode::xtream, QStringLiteral("http://Panel.Example:8080"), {}, "panel.example"},
        {"host of an unchecked server",
         PlaylistFormMode::xtream,
         QStringLiteral("ftp://files.example"),
         {},
         "files.example"},
        {"no server", PlaylistFormMode::xtream, QStringLiteral("  "), {}, "Xtream"},
        {"link host", PlaylistFormMode::m3uUrl, QStringLiteral(" http://Lists.Example/tv.m3u "), {}, "lists.example"},
        {"no link", PlaylistFormMode::m3uUrl, QString(), {}, "M3U"},
        {"file name",
         PlaylistFormMode::m3uFile,
         {},
         uploadOf(QStringLiteral("My Channels.m3u"), "#EXTM3U\n"),
         "My Channels"},
        {"no file", PlaylistFormMode::m3uFile, {}, {}, "M3U"},
    };
    for (const Case &c : cases) {
        // The picker gets a file just for the case that has one. In the "no file" case the pick
        // returns nothing, as if it had been cancelled, and the form stays without a file.
        if (c.file)
            picks.push_back(*c.file);
        auto m = addXtream();
        m->setMode(c.mode);
        if (c.mode == PlaylistFormMode::xtream)
            m->xtreamPart()->setServerText(c.text);
        else if (c.mode == PlaylistFormMode::m3uUrl)
            m->m3uPart()->setUrlText(c.text);
        else
            runTask(m->pickFile());
        // Spaces alone count as an empty name, so the default must replace them, both in what
        // `defaultName()` tells and in the draft that would be saved.
        m->namePart()->setText(QStringLiteral("   "));
        m->validateAll();
        EXPECT_EQ(m->defaultName(), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(m->buildDraft().name, QString::fromUtf8(c.expected)) << c.name;
    }

    // An edited file playlist without a new file: its stored file's name.
    Playlist p;
    // The path ends in "Sports.m3u" and not in the playlist's uid, so the expected "Sports" can
    // come from nowhere but the stored path.
    p.kind = PlaylistKind::m3uFile;
    p.uid = QStringLiteral("u1");
    p.m3uFilePath = support.file(QStringLiteral("playlists/Sports.m3u"));
    EXPECT_EQ(form(editPlaylistFormParams(en, p))->defaultName(), QStringLiteral("Sports"));
}

TEST(PlaylistFormRules, AnEditIsWholeWhenItPutsInMoreThanOneCharacter)
{
    // What counts is the text put in between the unchanged start and end. From "abc" to "aXc" that
    // is one character, from "abc" to "aXYc" two, and a deletion puts in none. The emoji takes two
    // UTF-16 units but is one character, so typing it is no paste.
    const struct {
        const char *before;
        const char *after;
        bool whole;
    } cases[] = {
        {"", "h", false},
        {"http://a/get.php?username=u&password=", "http://a/get.php?username=u&password=p", false},
        {"abc", "ab", false},           // a deletion
        {"abc", "aXc", false},          // one character over a selected one
        {"ab", "a😀b", false},           // one character outside the basic plane
        {"", "http://a/get.php", true}, // a paste
        {"abc", "aXYc", true},
        {"old link", "http://a/get.php?username=u&password=p", true}, // a paste over a selection
    };
    for (const auto &c : cases)
        EXPECT_EQ(isWholeEdit(QString::fromUtf8(c.before), QString::fromUtf8(c.after)), c.whole)
            << c.before << " -> " << c.after;
}

// Typed key by key, a get.php link parses long before it is whole: the
// form waits for the field to be left before it reads the login.
TEST_F(PlaylistFormTest, ATypedGetLinkIsReadOnlyOnceTheFieldIsLeft)
{
    // Both fields that can receive such a link take the same path, so the cases differ in how the
    // text is typed, how the field is left and where the text is read back.
    struct Case {
        const char *name;
        std::function<void(PlaylistFormModel &)> leave;
        std::function<void(PlaylistFormModel &, const QString &)> type;
        std::function<QString(const PlaylistFormModel &)> text;
    } cases[] = {
        {"link field", [](PlaylistFormModel &m) { m.m3uPart()->leaveUrlField(); },
         [](PlaylistFormModel &m, const QString &t) { m.m3uPart()->setUrlText(t); },
         [](const PlaylistFormModel &m) { return m.m3uPart()->urlText(); }},
        {"guide row", [](PlaylistFormModel &m) { m.guidePart()->leaveRow(0); },
         [](PlaylistFormModel &m, const QString &t) { m.guidePart()->edit(0, t); },
         [](const PlaylistFormModel &m) { return m.guidePart()->texts().value(0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto m = addM3u();
        // Each round adds one character, as typing does. The link already parses once it ends in
        // `password=p`; read at that point, the login would get the password "p" and the remaining
        // keys would have lost their field.
        for (qsizetype n = 1; n <= kGetLink.size(); ++n)
            c.type(*m, kGetLink.left(n));
        EXPECT_EQ(m->mode(), PlaylistFormMode::m3uUrl) << "still the M3U link while it is typed";
        EXPECT_EQ(c.text(*m), kGetLink) << "every key landed in the field";
        EXPECT_FALSE(m->linkFilled());
        // Leaving the field is the sign that the link is whole. Just then does the form switch to
        // Xtream and split the link into server, user name and password.
        c.leave(*m);
        EXPECT_EQ(m->mode(), PlaylistFormMode::xtream);
        EXPECT_EQ(m->xtreamPart()->usernameText(), QStringLiteral("ann"));
        EXPECT_EQ(m->xtreamPart()->passwordText(), QStringLiteral("p/w")) << "the whole password, not its first letter";
        EXPECT_TRUE(m->linkFilled());
    }
}

TEST_F(PlaylistFormTest, AGetLinkSwitchesToXtreamAndFillsTheLoginWhileAnEditedM3uPlaylistOnlyInforms)
{
    struct Case {
        const char *name;
        std::function<void(PlaylistFormModel &)> type;
        std::function<QString(const PlaylistFormModel &)> emptied;
    } cases[] = {
        {"link field", [](PlaylistFormModel &m) { m.m3uPart()->setUrlText(kGetLink); },
         [](const PlaylistFormModel &m) { return m.m3uPart()->urlText(); }},
        {"guide row", [](PlaylistFormModel &m) { m.guidePart()->edit(0, kGetLink); },
         [](const PlaylistFormModel &m) { return m.guidePart()->texts().value(0); }},
        {"server field", [](PlaylistFormModel &m) { m.xtreamPart()->setServerText(kGetLink); }, {}},
    };
    for (const Case &c : cases) {
        // Each case starts as an M3U form, since the link has to change the mode, the heading and
        // the login together. Setting the whole link in one step counts as a paste, so it is read
        // at once without the field being left.
        auto m = addM3u();
        EXPECT_EQ(m->title(), QStringLiteral("Add an M3U playlist"));
        QSignalSpy heading(m.get(), &PlaylistFormModel::headingChanged);
        c.type(*m);
        EXPECT_EQ(m->mode(), PlaylistFormMode::xtream) << c.name;
        // The form adds a login now, and says so.
        EXPECT_EQ(m->title(), QStringLiteral("Add your Xtream login")) << c.name;
        EXPECT_EQ(m->subtitle(), QStringLiteral("Connect to an Xtream Codes panel")) << c.name;
        EXPECT_GE(heading.count(), 1) << c.name;
        EXPECT_EQ(m->xtreamPart()->serverText(), QStringLiteral("http://panel.example:8080")) << c.name;
        EXPECT_EQ(m->xtreamPart()->usernameText(), QStringLiteral("ann")) << c.name;
        EXPECT_EQ(m->xtreamPart()->passwordText(), QStringLiteral("p/w")) << c.name;
        EXPECT_TRUE(m->linkFilled()) << c.name;
        // The link field and the guide row give their text away to the login and must end up
        // empty, so the link is not kept twice. The server field has no such check because it
        // holds the server afterwards.
        if (c.emptied) {
            EXPECT_EQ(c.emptied(*m), QString()) << c.name;
        }
    }

    // The route's link is read the same way; any other text is a server.
    auto linked = addXtream(QStringLiteral("  ") + kGetLink + QStringLiteral(" "));
    EXPECT_EQ(linked->xtreamPart()->usernameText(), QStringLiteral("ann"));
    EXPECT_TRUE(linked->linkFilled());
    auto plain = addXtream(QStringLiteral(" panel.example:8080 "));
    EXPECT_EQ(plain->xtreamPart()->serverText(), QStringLiteral("panel.example:8080"));
    EXPECT_FALSE(plain->linkFilled());

    // A submit clears the success notice.
    runTask(linked->submit());
    EXPECT_FALSE(linked->linkFilled());
    // The submit has started a save that uses the fixture's database and store, so the test waits
    // for it here instead of leaving it to run into the later steps or the teardown.
    ASSERT_TRUE(waitUntil([&] { return !saves.empty(); })) << "the save it started ends within the test";

    // Editing an M3U playlist: nothing changes but the information notice.
    Playlist p;
    p.id = 7;
    p.kind = PlaylistKind::m3uUrl;
    p.m3uUrl = QStringLiteral("http://lists.example/tv.m3u");
    auto m = form(editPlaylistFormParams(en, p));
    m->m3uPart()->setUrlText(kGetLink);
    EXPECT_EQ(m->mode(), PlaylistFormMode::m3uUrl);
    EXPECT_EQ(m->title(), QStringLiteral("Edit playlist"));
    EXPECT_TRUE(m->linkRefused());
    EXPECT_EQ(m->m3uPart()->urlText(), kGetLink);
    EXPECT_EQ(m->xtreamPart()->usernameText(), QString());
    m->m3uPart()->setUrlText(QStringLiteral("http://lists.example/tv.m3u"));
    EXPECT_TRUE(m->linkRefused()) << "stays for the visit";
}

TEST_F(PlaylistFormTest, EditingPrefillsTheFormFromThePlaylist)
{
    // This row is built in memory and not stored. The form takes its values from the parameters,
    // so reading it back needs no database row.
    Playlist p;
    p.id = 3;
    p.uid = QStringLiteral("uid-3");
    p.kind = PlaylistKind::xtream;
    p.name = QStringLiteral("Home");
    p.baseUrl = QStringLiteral("http://10.0.0.5:8080");
    p.username = QStringLiteral("alice");
    p.headerEpgUrls = {QStringLiteral("http://h.example/1.xml"), QStringLiteral("http://h.example/2.xml")};
    p.allowBadCert = true;
    p.liveFormat = LiveFormat::m3u8;
    p.refreshHours = 12;
    p.catchupStyle = CatchupStyle::php;
    p.catchupCorrectionH = -1.5;
    p.encoding = TextEncoding::latin1;

    // The stored agent is compared with the presets as a whole text. The exact Kodi preset selects
    // its chip, while "VLC/3.0.20" is not the VLC preset and becomes a custom agent. In all three
    // cases the form must resolve to the stored value again, or an untouched edit would change it.
    struct Agent {
        std::optional<QString> stored;
        UaChoice choice;
        const char *custom;
    } agents[] = {
        {std::nullopt, UaChoice::appDefault, ""},
        {userAgentPreset(UaChoice::kodi), UaChoice::kodi, ""},
        {QStringLiteral("VLC/3.0.20"), UaChoice::custom, "VLC/3.0.20"},
    };
    for (const Agent &a : agents) {
        p.userAgent = a.stored;
        auto m = form(editPlaylistFormParams(en, p));
        EXPECT_EQ(m->optionsPart()->uaChoice(), a.choice);
        EXPECT_EQ(m->optionsPart()->customUserAgentText(), QString::fromUtf8(a.custom));
        EXPECT_EQ(m->optionsPart()->resolvedUserAgent(), a.stored);
    }
    auto m = form(editPlaylistFormParams(en, p));
    EXPECT_FALSE(m->modePickerShown());
    EXPECT_TRUE(m->optionsPart()->advancedOpen());
    EXPECT_EQ(m->mode(), PlaylistFormMode::xtream);
    EXPECT_EQ(m->xtreamPart()->serverText(), QStringLiteral("http://10.0.0.5:8080"));
    EXPECT_EQ(m->xtreamPart()->usernameText(), QStringLiteral("alice"));
    EXPECT_EQ(m->xtreamPart()->passwordText(), QString());
    EXPECT_EQ(m->namePart()->text(), QStringLiteral("Home"));
    EXPECT_EQ(m->guidePart()->texts(), p.headerEpgUrls) << "the header's links when it has none of its own";
    EXPECT_EQ(m->formUid(), QStringLiteral("uid-3"));

    // An empty password field passes and keeps the saved password.
    EXPECT_TRUE(m->validateAll().isEmpty());
    const PlaylistDraft kept = m->buildDraft();
    EXPECT_EQ(kept.password, std::nullopt);
    EXPECT_EQ(kept.liveFormat, LiveFormat::m3u8);
    EXPECT_EQ(kept.refreshHours, 12);
    EXPECT_EQ(kept.catchupStyle, CatchupStyle::php);
    EXPECT_EQ(kept.catchupCorrectionH, -1.5);
    EXPECT_EQ(kept.encoding, TextEncoding::latin1);
    EXPECT_TRUE(kept.allowBadCert);
    m->xtreamPart()->setPasswordText(QStringLiteral(" n3w "));
    m->validateAll();
    EXPECT_EQ(m->buildDraft().password, QStringLiteral("n3w"));

    // Links of the playlist's own take the place of the source's header links in the form; the two
    // lists are not merged.
    p.epgUrls = {QStringLiteral("http://own.example/g.xml")};
    EXPECT_EQ(form(editPlaylistFormParams(en, p))->guidePart()->texts(), p.epgUrls);

    const PlaylistFormParams add = addM3uFormParams(en, M3uSource::file);
    EXPECT_EQ(add.initialMode, PlaylistFormMode::m3uFile);
    EXPECT_EQ(add.title, QStringLiteral("Add an M3U playlist"));
    EXPECT_TRUE(form(add)->modePickerShown());
}

TEST_F(PlaylistFormTest, GuideRowsStepperAndAgentsKeepTheirBounds)
{
    auto m = addM3u();
    EXPECT_EQ(m->guidePart()->texts().size(), 1);
    EXPECT_FALSE(m->guidePart()->canRemove());
    // The list has between one and five rows. Six more on top of the first would make seven, and
    // those past the limit are ignored.
    for (int i = 0; i < 6; ++i)
        m->guidePart()->append();
    EXPECT_EQ(m->guidePart()->texts().size(), 5);
    EXPECT_FALSE(m->guidePart()->canAdd());
    m->guidePart()->edit(0, QStringLiteral("guide.example/a.xml"));
    m->guidePart()->edit(2, QStringLiteral("http://guide.example/c.xml"));
    m->guidePart()->edit(3, QStringLiteral("ftp://guide.example/d.xml"));
    EXPECT_EQ(m->guidePart()->links(), (QStringList{QStringLiteral("http://guide.example/a.xml"),
                                                    QStringLiteral("http://guide.example/c.xml")}));
    m->guidePart()->drop(0);
    EXPECT_EQ(m->guidePart()->texts().value(1), QStringLiteral("http://guide.example/c.xml"));

    QStringList seven;
    for (int i = 0; i < 7; ++i)
        seven << QStringLiteral("http://g.example/%1.xml").arg(i);
    // A longer list is cut to its first five links, and an empty one still leaves a single empty
    // row, so there is a place to type in.
    m->guidePart()->setLinks(seven);
    EXPECT_EQ(m->guidePart()->texts(), seven.mid(0, 5));
    m->guidePart()->setLinks({});
    EXPECT_EQ(m->guidePart()->texts(), QStringList{QString()});

    EXPECT_EQ(m->optionsPart()->catchupCorrectionH(), 0.0);
    // Each step is half an hour, so thirty would reach -15.0, but the value stops at -12.0. The
    // steps past the end are not remembered: one step up gives -11.5 right away.
    for (int i = 0; i < 30; ++i)
        m->optionsPart()->stepCorrection(-1);
    EXPECT_EQ(m->optionsPart()->catchupCorrectionH(), -12.0);
    m->optionsPart()->stepCorrection(+1);
    EXPECT_EQ(m->optionsPart()->catchupCorrectionH(), -11.5);

    // The custom text counts just while the custom choice is on. Empty, it resolves to no agent at
    // all, as the application's default does; otherwise it is trimmed. Switching to a preset gives
    // the preset, although a text that is too long is still in the field.
    m->optionsPart()->setUaChoice(UaChoice::custom);
    EXPECT_EQ(m->optionsPart()->resolvedUserAgent(), std::nullopt) << "an empty custom agent stores none";
    m->optionsPart()->setCustomUserAgentText(QStringLiteral("  Box/2  "));
    EXPECT_EQ(m->optionsPart()->resolvedUserAgent(), QStringLiteral("Box/2"));
    m->optionsPart()->setCustomUserAgentText(QString(257, u'a'));
    EXPECT_EQ(validateCustomUserAgent(m->optionsPart()->customUserAgentText()).issue(), InputIssue::tooLong);
    m->optionsPart()->setUaChoice(UaChoice::browser);
    EXPECT_EQ(m->optionsPart()->resolvedUserAgent(), userAgentPreset(UaChoice::browser));
    EXPECT_EQ(userAgentChipKey(UaChoice::appDefault), QStringLiteral("playlists-ua-default"));

    // Without a file picker the file mode cannot be chosen.
    PlaylistFormServices s = services();
    s.canPickFiles = false;
    PlaylistFormModel noPicker(addM3uFormParams(en, M3uSource::url), s, en);
    noPicker.setMode(PlaylistFormMode::m3uFile);
    EXPECT_EQ(noPicker.mode(), PlaylistFormMode::m3uUrl);
}

TEST_F(PlaylistFormTest, TheScreenReadsTheStateByNameAndDrivesItByName)
{
    // A positive correction carries its plus sign, zero has no sign, and the whole text with its
    // unit is isolated from left to right. In Arabic the unit changes, while digits, sign and
    // order stay.
    struct Correction {
        double hours;
        const char16_t *en;
    } corrections[] = {{0.0, u"0.0 h"}, {1.5, u"+1.5 h"}, {-12.0, u"-12.0 h"}};
    for (const Correction &c : corrections)
        EXPECT_EQ(correctionText(en, c.hours), isolateLtr(QStringView(c.en)));
    EXPECT_EQ(correctionText(AppLocalizationsAr(), 0.5), isolateLtr(u"+0.5 س"));

    auto m = addXtream();
    EXPECT_EQ(m->title(), QStringLiteral("Add your Xtream login"));
    EXPECT_EQ(m->fieldMessages(), QVariantMap{});
    m->chooseMode(QStringLiteral("m3uUrl"));
    EXPECT_EQ(m->modeName(), QStringLiteral("m3uUrl"));
    // A name that matches no mode changes nothing, so the link mode chosen just before stays in
    // place.
    m->chooseMode(QStringLiteral("nonsense"));
    EXPECT_EQ(m->mode(), PlaylistFormMode::m3uUrl);
    m->optionsPart()->chooseUserAgent(QStringLiteral("custom"));
    m->optionsPart()->setCustomUserAgentText(QStringLiteral("é"));
    m->optionsPart()->chooseRefreshHours(24);
    EXPECT_EQ(m->optionsPart()->refreshHours(), 24);
    // 0 hours is the chip for the application's default and is stored as no value, not as an
    // interval of zero.
    m->optionsPart()->chooseRefreshHours(0);
    EXPECT_EQ(m->optionsPart()->refreshHours(), std::nullopt);
    m->optionsPart()->chooseEncoding(QStringLiteral("cp1256"));
    EXPECT_EQ(m->optionsPart()->encoding(), TextEncoding::cp1256);
    m->optionsPart()->chooseLiveFormat(QStringLiteral("m3u8"));
    m->optionsPart()->chooseCatchupStyle(QStringLiteral("php"));
    EXPECT_EQ(m->optionsPart()->liveFormat(), LiveFormat::m3u8);
    EXPECT_EQ(m->optionsPart()->catchupStyle(), CatchupStyle::php);
    m->optionsPart()->stepCorrectionBy(1);
    EXPECT_EQ(m->optionsPart()->correctionText(), isolateLtr(u"+0.5 h"));

    runTask(m->submit());
    // The map holds just the fields that have a message, keyed by their enum names. Two faults are
    // present: the empty link and the agent "é". Guide rows report on their own, with one entry
    // for each row.
    EXPECT_EQ(m->fieldMessages(), (QVariantMap{{QStringLiteral("m3uUrl"), QStringLiteral("This field is required")},
                                               {QStringLiteral("userAgent"), QStringLiteral("Invalid value")}}));
    EXPECT_EQ(m->guidePart()->messages(), QStringList{QString()});

    prober->next = probeOf(ProbeKind::unreachable);
    m->m3uPart()->setUrlText(QStringLiteral("http://lists.example/tv.m3u"));
    // The invalid agent has to go before the check can run. Emptying it is enough, since an empty
    // custom agent is allowed.
    m->optionsPart()->setCustomUserAgentText(QString());
    runTask(m->submit());
    EXPECT_EQ(m->dialogName(), QStringLiteral("unreachable"));
    // The open dialog has to be answered before the next attempt. The name "none" shows that it
    // closed.
    m->answerDialog(QStringLiteral("cancel"));
    EXPECT_EQ(m->dialogName(), QStringLiteral("none"));

    prober->next = probeOf(ProbeKind::blocked);
    runTask(m->submit());
    EXPECT_EQ(m->bannerView().kind, QStringLiteral("error"));
    EXPECT_EQ(m->bannerView().action, QStringLiteral("chooseUserAgent"));
    EXPECT_EQ(m->bannerView().actionLabel, QStringLiteral("Choose a user agent"));
}

// The parts of the form that signal while `act` runs: "mode", "xtream",
// "m3u", "name", "guide" (rows inserted, removed or changed), "guide
// limits", "options", "status", "dialog".
QStringList partsSignalledBy(PlaylistFormModel &m, const std::function<void(PlaylistFormModel &)> &act)
{
    PlaylistGuidePart *guide = m.guidePart();
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> watched;
    const auto watch = [&watched](const char *name, auto *sender, auto signal) {
        // Each spy sits behind a pointer because a `QSignalSpy` is a `QObject` and cannot be moved
        // when the vector grows.
        watched.emplace_back(QString::fromLatin1(name), std::make_unique<QSignalSpy>(sender, signal));
    };
    watch("mode", m.modePart(), &PlaylistFormModePart::changed);
    watch("xtream", m.xtreamPart(), &PlaylistXtreamPart::changed);
    watch("m3u", m.m3uPart(), &PlaylistM3uPart::changed);
    watch("name", m.namePart(), &PlaylistNamePart::changed);
    // Three signals of the guide rows share one name, since changed, inserted and removed rows are
    // all the same part to the tests.
    watch("guide", guide, &PlaylistGuidePart::dataChanged);
    watch("guide", guide, &PlaylistGuidePart::rowsInserted);
    watch("guide", guide, &PlaylistGuidePart::rowsRemoved);
    watch("guide limits", guide, &PlaylistGuidePart::limitsChanged);
    watch("options", m.optionsPart(), &PlaylistOptionsPart::changed);
    watch("status", m.statusPart(), &PlaylistStatusPart::changed);
    watch("dialog", m.dialogPart(), &PlaylistFormDialogPart::changed);
    // The spies are in place before the action and after the setup, so they count what the action
    // alone signals.
    act(m);
    QStringList out;
    // The names come out in the order the parts were watched, whatever order they signalled in,
    // and each appears once however often it fired. Expected lists have to be written in that same
    // order.
    for (const auto &[name, spy] : watched) {
        if (spy->count() > 0 && !out.contains(name))
            out << name;
    }
    return out;
}

TEST_F(PlaylistFormTest, AnEditSignalsOnlyThePartsWhoseViewItChanged)
{
    using Act = std::function<void(PlaylistFormModel &)>;
    struct Case {
        const char *name;
        bool submitted; // after a first submit, which shows the messages
        Act act;
        QStringList parts;
    };
    // Adding a guide row also changes the limits, as the first row may now be removed. Leaving
    // Xtream after a submit signals "xtream" too, because its messages vanish. The get.php link
    // pasted into the guide signals neither "guide" nor "mode": its row is empty before and after,
    // and the form already stands on Xtream.
    const Case cases[] = {
        {"typing the server",
         false,
         [](auto &m) { m.xtreamPart()->setServerText(QStringLiteral("http://10.0.0.5")); },
         {"xtream"}},
        {"typing the server once messages show",
         true,
         [](auto &m) { m.xtreamPart()->setServerText(QStringLiteral("http://10.0.0.5")); },
         {"xtream"}},
        {"typing the password",
         true,
         [](auto &m) { m.xtreamPart()->setPasswordText(QStringLiteral("s")); },
         {"xtream"}},
        {"typing the name", false, [](auto &m) { m.namePart()->setText(QStringLiteral("Home")); }, {"name"}},
        {"typing a guide link", true, [](auto &m) { m.guidePart()->edit(0, QStringLiteral("ftp://g")); }, {"guide"}},
        {"adding a guide row", false, [](auto &m) { m.guidePart()->append(); }, {"guide", "guide limits"}},
        {"showing the password", false, [](auto &m) { m.xtreamPart()->showPassword(true); }, {"xtream"}},
        {"opening the advanced options", false, [](auto &m) { m.optionsPart()->flipAdvanced(); }, {"options"}},
        {"stepping the correction", false, [](auto &m) { m.optionsPart()->stepCorrectionBy(-1); }, {"options"}},
        {"typing a custom user agent",
         false,
         [](auto &m) { m.optionsPart()->setCustomUserAgentText(QStringLiteral("x")); },
         {"options"}},
        {"switching to the M3U link",
         true,
         [](auto &m) { m.chooseMode(QStringLiteral("m3uUrl")); },
         {"mode", "xtream", "m3u"}},
        {"a get.php link in the guide", false, [](auto &m) { m.guidePart()->edit(0, kGetLink); }, {"xtream", "status"}},
        {"nothing changing", true, [](auto &m) { m.xtreamPart()->setUsernameText(QString()); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a new form, so signals, messages and an opened section do not carry over
        // from one case to the next.
        auto m = addXtream();
        if (c.submitted)
            runTask(m->submit());
        EXPECT_EQ(partsSignalledBy(*m, c.act), c.parts);
    }
}

TEST_F(PlaylistFormTest, ThePartsShowTheFormsStateAndWriteItBack)
{
    auto m = addXtream();
    m->xtreamPart()->setServerText(QStringLiteral("http://10.0.0.5:8080"));
    m->xtreamPart()->setUsernameText(QStringLiteral("alice"));
    m->namePart()->setText(QStringLiteral("Home"));
    m->optionsPart()->setAllowBadCert(true);
    EXPECT_EQ(m->xtreamPart()->serverText(), QStringLiteral("http://10.0.0.5:8080"));
    EXPECT_EQ(m->xtreamPart()->usernameText(), QStringLiteral("alice"));
    EXPECT_EQ(m->namePart()->text(), QStringLiteral("Home"));
    EXPECT_TRUE(m->optionsPart()->allowBadCert());
    EXPECT_TRUE(m->optionsPart()->allowBadCert());
    EXPECT_EQ(m->modePart()->connectionIcon(), QStringLiteral("server"));

    runTask(m->submit());
    EXPECT_EQ(m->xtreamPart()->passwordMessage(), QStringLiteral("This field is required"));
    EXPECT_EQ(m->xtreamPart()->serverMessage(), QString());

    // Switching the mode after a submit moves the messages with it. The missing password falls
    // silent because a link needs none, and the empty link reports at once without a second
    // submit.
    m->chooseMode(QStringLiteral("m3uUrl"));
    EXPECT_TRUE(m->modePart()->m3uLink());
    EXPECT_EQ(m->modePart()->connectionIcon(), QStringLiteral("link"));
    EXPECT_EQ(m->xtreamPart()->passwordMessage(), QString()) << "the login does not count for a link";
    EXPECT_EQ(m->m3uPart()->urlMessage(), QStringLiteral("This field is required"));
    m->m3uPart()->setUrlText(QStringLiteral("http://lists.example/tv.m3u"));
    EXPECT_EQ(m->m3uPart()->urlText(), QStringLiteral("http://lists.example/tv.m3u"));
    EXPECT_EQ(m->m3uPart()->urlMessage(), QString());
}

TEST_F(PlaylistFormTest, ThePartsSayWhichFieldsTheWayInAndTheAdvancedOptionsShow)
{
    auto m = addXtream();
    // The first field's key follows the mode, so whoever places the focus can ask for it without
    // knowing which fields are shown.
    EXPECT_EQ(m->modePart()->firstFieldKey(), QStringLiteral("playlists-server-field"));
    EXPECT_FALSE(m->optionsPart()->loginOptionsShown()) << "closed";
    // The login options need two things: the advanced section open and the Xtream mode. Here the
    // section stays open while the mode changes, and they disappear all the same.
    m->optionsPart()->toggleAdvanced();
    EXPECT_TRUE(m->optionsPart()->loginOptionsShown());
    m->chooseMode(QStringLiteral("m3uUrl"));
    EXPECT_EQ(m->modePart()->firstFieldKey(), QStringLiteral("playlists-m3u-url-field"));
    EXPECT_FALSE(m->optionsPart()->loginOptionsShown()) << "a link has no live format or catch-up style";
    EXPECT_FALSE(m->m3uPart()->fileChooserShown()) << "not the file way in";

    // The file way in: the chooser until a file is picked, then its card.
    picks.push_back(uploadOf(QStringLiteral("mine.m3u"), "#EXTM3U\n"));
    auto file = addM3u(M3uSource::file);
    EXPECT_TRUE(file->m3uPart()->fileChooserShown());
    EXPECT_FALSE(file->m3uPart()->fileCardShown());
    runTask(file->pickFile());
    EXPECT_FALSE(file->m3uPart()->fileChooserShown());
    EXPECT_TRUE(file->m3uPart()->fileCardShown());
    EXPECT_FALSE(file->m3uPart()->noPickerShown());

    // Where files cannot be picked, the notice stands in for both.
    PlaylistFormServices s = services();
    s.canPickFiles = false;
    // `setMode` refuses the file mode when there is no picker, but a starting mode is taken as
    // given. The form then shows its notice, with neither the chooser nor the file card.
    PlaylistFormModel noPicker(addM3uFormParams(en, M3uSource::file), s, en);
    ASSERT_EQ(noPicker.mode(), PlaylistFormMode::m3uFile) << "a page may still open the file way in";
    EXPECT_TRUE(noPicker.m3uPart()->noPickerShown());
    EXPECT_FALSE(noPicker.m3uPart()->fileChooserShown());
    EXPECT_FALSE(noPicker.m3uPart()->fileCardShown());
}

// Each kind of notice is drawn in its tone; the fixed notes of the page
// carry theirs.
TEST(PlaylistFormNotices, EachKindHasItsTone)
{
    // The table names every kind with its tone, and the view's own kind must be the enum's text,
    // since the screen reads the kind by name.
    const struct {
        PlaylistBannerKind kind;
        int tone;
    } cases[] = {{PlaylistBannerKind::error, Theme::Danger},
                 {PlaylistBannerKind::success, Theme::Success},
                 {PlaylistBannerKind::info, Theme::Info}};
    for (const auto &c : cases) {
        const PlaylistBannerView view = playlistBannerView({.kind = c.kind, .title = QStringLiteral("t")});
        EXPECT_TRUE(view.shown);
        EXPECT_EQ(view.tone, c.tone) << enumText(c.kind).toStdString();
        EXPECT_EQ(view.kind, enumText(c.kind));
    }
    EXPECT_EQ(PlaylistBannerView{}.tone, Theme::Danger) << "no notice keeps the error's tone";

    // The fixed notices get their tone here as well. The one about a missing picker has an action
    // with a label; the one about a filled link is just told and offers none.
    const AppLocalizations &en = appLocalizationsFor(AppLanguage::en);
    const PlaylistFormLabels labels = playlistFormLabels(en);
    EXPECT_EQ(labels.linkFilledNotice.tone, Theme::Success);
    EXPECT_EQ(labels.linkFilledNotice.icon, QStringLiteral("link"));
    EXPECT_FALSE(labels.linkFilledNotice.hasAction());
    EXPECT_EQ(labels.linkRefusedNotice.tone, Theme::Info);
    EXPECT_EQ(labels.noPickerNotice.tone, Theme::Info);
    EXPECT_EQ(labels.noPickerNotice.icon, QStringLiteral("folderOff"));
    EXPECT_TRUE(labels.noPickerNotice.hasAction());
    EXPECT_FALSE(labels.noPickerNotice.actionLabel.isEmpty());
}

// The guide rows are places: typing changes one row, adding takes a place
// at the end, and removing a row takes the last place away while the rows
// after it move up by value, so the rows before it stay as they are.
TEST_F(PlaylistFormTest, TheGuideRowsChangeByPlace)
{
    auto m = addXtream();
    PlaylistGuidePart *rows = m->guidePart();
    QSignalSpy changedRows(rows, &PlaylistGuidePart::dataChanged);
    QSignalSpy inserted(rows, &PlaylistGuidePart::rowsInserted);
    QSignalSpy removed(rows, &PlaylistGuidePart::rowsRemoved);
    // Reads the links through the model's role, as a list view does, so the test sees what a
    // delegate would show and not the part's own list.
    const auto links = [rows] {
        QStringList out;
        for (int i = 0; i < rows->rowCount(); ++i)
            out << rows->data(rows->index(i), PlaylistGuidePart::LinkRole).toString();
        return out;
    };
    EXPECT_EQ(links(), QStringList{QString()});
    EXPECT_TRUE(rows->canAdd());
    EXPECT_FALSE(rows->canRemove());

    m->guidePart()->append();
    m->guidePart()->append();
    ASSERT_EQ(inserted.count(), 2);
    // The second argument of `rowsInserted` is the first new row. The list started with one row,
    // so the second insertion takes place 2.
    EXPECT_EQ(inserted.at(1).at(1).toInt(), 2);
    m->guidePart()->edit(1, QStringLiteral("http://b.example/g.xml"));
    m->guidePart()->edit(2, QStringLiteral("http://c.example/g.xml"));
    ASSERT_EQ(changedRows.count(), 2);
    // The first two arguments of `dataChanged` are the first and last index of the changed range.
    // Both must be row 1, or a view would refresh rows whose text did not change.
    EXPECT_EQ(changedRows.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changedRows.at(0).at(1).toModelIndex().row(), 1);
    EXPECT_TRUE(rows->canRemove());

    changedRows.clear();
    // The rows are empty, b and c. Dropping b copies c into place 1 and removes place 2, so a view
    // keeps its item for row 1 and gives it a new text.
    m->guidePart()->drop(1);
    EXPECT_EQ(links(), (QStringList{QString(), QStringLiteral("http://c.example/g.xml")}));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 2) << "the last place goes";
    ASSERT_EQ(changedRows.count(), 1);
    EXPECT_EQ(changedRows.at(0).at(0).toModelIndex().row(), 1) << "the first row stays as it is";

    // Row messages also wait for the first submit. It fails here because the login is empty, which
    // is enough to switch the messages on.
    runTask(m->submit());
    m->guidePart()->edit(0, QStringLiteral("ftp://guide"));
    EXPECT_EQ(rows->data(rows->index(0), PlaylistGuidePart::MessageRole).toString(),
              QStringLiteral("Only http:// or https:// links are allowed"));
    EXPECT_EQ(rows->data(rows->index(1), PlaylistGuidePart::MessageRole).toString(), QString());
    // Two rows are left after the drop, so three more reach the limit exactly, and `canAdd()` has
    // to turn false at that point.
    for (int i = 0; i < 3; ++i)
        m->guidePart()->append();
    EXPECT_EQ(rows->rowCount(), PlaylistFormModel::maxEpgRows);
    EXPECT_FALSE(rows->canAdd());
}

// ---- flow ------------------------------------------------------------------------

TEST_F(PlaylistFormTest, ANewXtreamLoginIsCheckedSavedAndOpensItsFirstSync)
{
    PlaylistProbeResult ok = probeOf(ProbeKind::ok);
    // The probe's answer carries the server address it settled on, which goes into the save
    // together with the draft.
    ok.baseUrl = QStringLiteral("http://10.0.0.5:8080");
    prober->next = ok;
    auto m = addXtream();
    fillXtream(*m);
    runTask(m->submit());
    // The check is over when `submit()` returns, but the save is not, so the test waits for the
    // signal before it looks into the database.
    ASSERT_TRUE(waitUntil([&] { return !saves.empty(); }));
    EXPECT_EQ(prober->lastPassword, QStringLiteral("s3cret"));
    const auto [id, firstSync] = saves.front();
    EXPECT_TRUE(firstSync);
    const Playlist p = get(id);
    EXPECT_EQ(p.name, QStringLiteral("10.0.0.5"));
    // The form's uid is made before anything is stored and must be the one in the row, since the
    // staged file's name is built from the same uid.
    EXPECT_EQ(p.uid, m->formUid());
    EXPECT_TRUE(p.isActive);
    // The password is found in the credential store under the key made from the playlist, and it
    // is the one that was typed and sent to the probe.
    EXPECT_EQ(runTask(store().read(passwordKeyOf(p))), QStringLiteral("s3cret"));
    EXPECT_EQ(syncs, std::vector<qint64>{id});
    EXPECT_FALSE(m->saving());
    EXPECT_FALSE(m->submitting());
}

TEST_F(PlaylistFormTest, ARunningCheckIgnoresASecondSubmitAndBackCancelsItWithoutANotice)
{
    prober->hold = true;
    auto m = addXtream();
    fillXtream(*m);
    // The task is kept and not waited for, because the held probe would not let it end. It runs on
    // while the test acts on the form.
    QCoro::Task<void> first = m->submit();
    ASSERT_TRUE(waitUntil([&] { return m->checking(); }));
    runTask(m->submit()); // returns at once
    EXPECT_EQ(prober->calls, 1);

    // Cancel cannot take the focus at once, as its button appears with the next frame. The request
    // is queued, and nothing has been focused until `runFrames()`.
    EXPECT_EQ(focus, QStringList{});
    runFrames();
    EXPECT_EQ(focus, QStringList{QStringLiteral("playlists-cancel-check")}) << "Cancel has focus after a frame";

    // Going back during a check does two things: it refuses to leave and cancels the check. The
    // task can then end although nobody releases the probe, and no notice, dialog or save follows.
    // A second Back is allowed.
    EXPECT_FALSE(m->requestBack()) << "Back is refused while checking";
    runTask(std::move(first));
    EXPECT_FALSE(m->checking());
    EXPECT_EQ(m->banner(), std::nullopt);
    EXPECT_EQ(m->dialog(), PlaylistFormDialog::none);
    EXPECT_TRUE(saves.empty());
    EXPECT_EQ(focus.last(), QStringLiteral("playlists-check-save"));
    EXPECT_TRUE(m->requestBack());

    // The check's Cancel does the same, and a new submit may start afterwards.
    QCoro::Task<void> second = m->submit();
    ASSERT_TRUE(waitUntil([&] { return prober->calls == 2; }));
    m->cancelCheck();
    runTask(std::move(second));
    EXPECT_FALSE(m->checking());
    EXPECT_EQ(runTask(playlists.listPlaylists()).size(), 0);
}

TEST_F(PlaylistFormTest, TheDidNotAnswerDialogSavesAnywayRetriesOrCancels)
{
    PlaylistProbeResult unreachable = probeOf(ProbeKind::unreachable);
    prober->next = unreachable;
    auto m = addXtream();
    fillXtream(*m);
    runTask(m->submit());
    ASSERT_EQ(m->dialog(), PlaylistFormDialog::unreachable);
    EXPECT_EQ(m->dialogTitle(), QStringLiteral("The server did not answer"));
    EXPECT_EQ(m->dialogPart()->icon(), QStringLiteral("cloudOff"));

    m->answerUnreachable(UnreachableChoice::retry);
    // Both conditions are needed. The count goes up when the second probe begins, and the dialog
    // opens again just after its answer has been handled.
    ASSERT_TRUE(waitUntil([&] { return prober->calls == 2 && m->dialog() == PlaylistFormDialog::unreachable; }));

    focus.clear();
    m->answerUnreachable(UnreachableChoice::cancel);
    EXPECT_EQ(focus, QStringList{QStringLiteral("playlists-check-save")});
    EXPECT_EQ(m->dialog(), PlaylistFormDialog::none);

    // A certificate problem is still an unreachable server, with the same dialog and the same
    // choices; the title and the icon change to say what went wrong.
    unreachable.certificateProblem = true;
    prober->next = unreachable;
    runTask(m->submit());
    EXPECT_EQ(m->dialogTitle(), QStringLiteral("The server's certificate could not be checked"));
    EXPECT_EQ(m->dialogPart()->icon(), QStringLiteral("lock"));

    // A server that answered with an error status said so: the dialog tells
    // its answer; it may answer later.
    for (const auto &[status, title] : {std::pair{503, "The server answered: unavailable (\u2066503\u2069)"},
                                        std::pair{500, "The server answered: server error (\u2066500\u2069)"},
                                        std::pair{502, "The server answered: bad gateway (\u2066502\u2069)"},
                                        std::pair{507, "The server answered: server error (\u2066507\u2069)"}}) {
        // A new result is made for each status, without the certificate flag set above. 507 has no
        // wording of its own and reads "server error" as 500 does, with its own number in the
        // isolate.
        PlaylistProbeResult failing = probeOf(ProbeKind::unreachable);
        failing.httpStatus = status;
        prober->next = failing;
        runTask(m->submit());
        ASSERT_EQ(m->dialog(), PlaylistFormDialog::unreachable) << status;
        EXPECT_EQ(m->dialogTitle(), QString::fromUtf8(title));
        EXPECT_EQ(m->dialogMessage(), QStringLiteral("You can save it anyway and try again later"));
        m->answerUnreachable(UnreachableChoice::cancel);
    }
    prober->next = unreachable;
    runTask(m->submit());
    EXPECT_EQ(m->dialogTitle(), QStringLiteral("The server's certificate could not be checked"));
    m->answerUnreachable(UnreachableChoice::useAnyway);
    // Saving anyway passes no check result on, so the row is stored without account details. It is
    // a new playlist all the same, and its first sync is asked for.
    ASSERT_TRUE(waitUntil([&] { return !saves.empty(); }));
    EXPECT_TRUE(saves.front().second) << "a new playlist goes to its first sync";
    EXPECT_EQ(get(saves.front().first).account, std::nullopt) << "saved without a check result";
}

TEST_F(PlaylistFormTest, OutcomesOfTheCheckBecomeNotices)
{
    const auto rateLimited = [](std::optional<std::chrono::milliseconds> delay) {
        PlaylistProbeResult r = probeOf(ProbeKind::rateLimited);
        r.retryAfter = delay;
        return r;
    };
    PlaylistProbeResult slash = probeOf(ProbeKind::loginRefused);
    slash.passwordHasSlash = true;
    // The next two results are copies of this one with another state, so all three remain inactive
    // accounts and differ in the title they lead to.
    PlaylistProbeResult expired = probeOf(ProbeKind::accountInactive);
    expired.state = AccountState::expired;
    PlaylistProbeResult banned = expired;
    banned.state = AccountState::banned;
    PlaylistProbeResult odd = expired;
    odd.state = AccountState::unknown;
    // A server that answered with an error status, whatever its page said.
    const auto answered = [](ProbeKind kind, int status) {
        PlaylistProbeResult r = probeOf(kind);
        r.httpStatus = status;
        return r;
    };

    // The message is compared by its start, and an empty text accepts any message. A delay of 30 s
    // is told in seconds, while 400 ms and no delay at all both read "Wait a moment". A status
    // code takes over the title, but the kind still chooses the action: 403 offers the user agents
    // when the result is `blocked` and nothing when it is `notPlaylist`.
    struct Case {
        const char *name;
        PlaylistFormMode mode;
        PlaylistProbeResult result;
        const char *title;
        const char *message; // its start
        BannerAction action;
        const char *focus;
    } cases[] = {
        {"30 s limit", PlaylistFormMode::xtream, rateLimited(std::chrono::seconds(30)), "The server is limiting logins",
         "Try again in 30 s", BannerAction::none, nullptr},
        {"short limit", PlaylistFormMode::xtream, rateLimited(std::chrono::milliseconds(400)),
         "The server is limiting logins", "Wait a moment, then try again", BannerAction::none, nullptr},
        {"no delay", PlaylistFormMode::m3uUrl, rateLimited(std::nullopt), "The server is limiting logins",
         "Wait a moment, then try again", BannerAction::none, nullptr},
        {"refused", PlaylistFormMode::xtream, probeOf(ProbeKind::loginRefused), "Login refused",
         "Check the username and password", BannerAction::none, "playlists-username-field"},
        {"refused with a slash", PlaylistFormMode::xtream, slash, "Login refused",
         "Check the username and password\nYour password contains “/”.", BannerAction::none,
         "playlists-username-field"},
        {"expired", PlaylistFormMode::xtream, expired, "This account is expired",
         "You can save it anyway and try again later", BannerAction::saveAnyway, nullptr},
        {"banned", PlaylistFormMode::xtream, banned, "This account is banned", "", BannerAction::saveAnyway, nullptr},
        {"other state", PlaylistFormMode::xtream, odd, "This account has a problem", "", BannerAction::saveAnyway,
         nullptr},
        {"blocked", PlaylistFormMode::m3uUrl, probeOf(ProbeKind::blocked), "The server refused this app",
         "The server may block", BannerAction::chooseUserAgent, nullptr},
        {"not Xtream", PlaylistFormMode::xtream, probeOf(ProbeKind::notPlaylist),
         "This doesn't look like an Xtream server", "", BannerAction::none, nullptr},
        {"not M3U", PlaylistFormMode::m3uUrl, probeOf(ProbeKind::notPlaylist), "This doesn't look like an M3U playlist",
         "", BannerAction::none, nullptr},
        {"file missing", PlaylistFormMode::m3uUrl, probeOf(ProbeKind::fileMissing), "The file could not be read",
         "Choose another file and try again", BannerAction::none, nullptr},
        {"link 404", PlaylistFormMode::m3uUrl, answered(ProbeKind::notPlaylist, 404),
         "The server answered: not found (\u2066404\u2069)", "Check the address, then try again", BannerAction::none,
         nullptr},
        {"link 410", PlaylistFormMode::m3uUrl, answered(ProbeKind::notPlaylist, 410),
         "The server answered: gone (\u2066410\u2069)", "Check the address, then try again", BannerAction::none,
         nullptr},
        {"Xtream 404", PlaylistFormMode::xtream, answered(ProbeKind::notPlaylist, 404),
         "The server answered: not found (\u2066404\u2069)", "Check the address, then try again", BannerAction::none,
         nullptr},
        {"link 403", PlaylistFormMode::m3uUrl, answered(ProbeKind::notPlaylist, 403),
         "The server answered: access refused (\u2066403\u2069)", "Check the address, then try again",
         BannerAction::none, nullptr},
        {"Xtream 403", PlaylistFormMode::xtream, answered(ProbeKind::blocked, 403),
         "The server answered: access refused (\u2066403\u2069)", "The server may block", BannerAction::chooseUserAgent,
         nullptr},
        {"Xtream 401", PlaylistFormMode::xtream, answered(ProbeKind::blocked, 401),
         "The server answered: login required (\u2066401\u2069)", "The server may block", BannerAction::chooseUserAgent,
         nullptr},
    };
    for (const Case &c : cases) {
        prober->next = c.result;
        auto m = addXtream();
        fillXtream(*m);
        m->setMode(c.mode);
        // Both the login and the link are filled in, so either mode passes the field rules and
        // reaches the probe. The link holds no login, so setting it does not change the mode.
        m->m3uPart()->setUrlText(QStringLiteral("http://lists.example/tv.m3u"));
        focus.clear();
        runTask(m->submit());
        ASSERT_TRUE(m->banner().has_value()) << c.name;
        EXPECT_EQ(m->banner()->kind, PlaylistBannerKind::error) << c.name;
        EXPECT_EQ(m->banner()->title, QString::fromUtf8(c.title)) << c.name;
        const QString start = QString::fromUtf8(c.message);
        EXPECT_EQ(m->banner()->message.left(start.size()), start) << c.name;
        EXPECT_EQ(m->banner()->action, c.action) << c.name;
        if (c.focus) {
            EXPECT_EQ(focus.last(), QString::fromUtf8(c.focus)) << c.name;
        }
        EXPECT_TRUE(saves.empty()) << c.name;
    }

    // "Choose a user agent" focuses the chip of the current choice.
    prober->next = probeOf(ProbeKind::blocked);
    auto m = addM3u();
    m->m3uPart()->setUrlText(QStringLiteral("http://lists.example/tv.m3u"));
    // A choice other than the default is made first, so the focused key shows that the current
    // choice is looked up and not a fixed chip.
    m->optionsPart()->setUaChoice(UaChoice::kodi);
    runTask(m->submit());
    m->runBannerAction();
    EXPECT_EQ(focus.last(), QStringLiteral("playlists-ua-kodi"));

    // "Save anyway" saves an inactive account without a check result.
    prober->next = expired;
    auto inactive = addXtream();
    fillXtream(*inactive);
    runTask(inactive->submit());
    // An inactive account is saved through the banner's action, where an unreachable server uses
    // the dialog. Both end in the same kind of save, with the first sync to follow.
    inactive->runBannerAction();
    ASSERT_TRUE(waitUntil([&] { return !saves.empty(); }));
    EXPECT_TRUE(saves.front().second);
}

TEST_F(PlaylistFormTest, AnEditWithoutTheSavedPasswordStopsBeforeTheCheck)
{
    const qint64 id = stored([](PlaylistFormModel &m) { fillXtream(m); });
    // The stored secrets vanish while the playlist's row stays, as can happen when the system's
    // store is reset. The row still refers to a password that can no longer be read.
    secure->entries.clear();
    const int before = prober->calls;
    auto m = edit(id);
    runTask(m->submit());
    EXPECT_EQ(prober->calls, before);
    // An empty password field is fine in an edit as long as the stored one can be read. When it
    // cannot, the form has nothing to log in with and asks for it as a required field, before any
    // probe runs.
    EXPECT_TRUE(m->xtreamPart()->storedPasswordMissing());
    EXPECT_EQ(m->fieldMessage(FormField::password), QStringLiteral("This field is required"));
    EXPECT_EQ(focus, QStringList{QStringLiteral("playlists-password-field")});

    // Typing clears the stop; a typed password is checked and saved.
    m->xtreamPart()->setPasswordText(QStringLiteral("again"));
    EXPECT_FALSE(m->xtreamPart()->storedPasswordMissing());
    runTask(m->submit());
    ASSERT_TRUE(waitUntil([&] { return !saves.empty(); }));
    EXPECT_EQ(saves.front(), std::make_pair(id, false)) << "an edit closes the form with its id";
    EXPECT_EQ(runTask(store().read(passwordKeyOf(get(id)))), QStringLiteral("again"));

    // With the password kept, the check uses the saved one.
    saves.clear();
    // The new form's password field is empty again. The probe must receive "again", read from the
    // store, so the check tests the login that is really in use.
    auto kept = edit(id);
    runTask(kept->submit());
    ASSERT_TRUE(waitUntil([&] { return !saves.empty(); }));
    EXPECT_EQ(prober->lastPassword, QStringLiteral("again"));
}

TEST_F(PlaylistFormTest, DuplicatesAndRemovedPlaylistsStopTheSave)
{
    const qint64 id = stored([](PlaylistFormModel &m) {
        fillXtream(m);
        m.namePart()->setText(QStringLiteral("Home"));
    });
    const int before = prober->calls;
    auto again = addXtream();
    // Server and user name match the stored playlist, and that makes it a duplicate although this
    // form has no name. The dialog quotes the stored one's name, "Home".
    fillXtream(*again);
    runTask(again->submit());
    EXPECT_EQ(again->dialog(), PlaylistFormDialog::duplicate);
    EXPECT_EQ(again->dialogTitle(), QStringLiteral("Already on this device"));
    EXPECT_EQ(again->dialogMessage(), QStringLiteral("\"Home\" is already on this device"));
    // Duplicates are looked for before the check, so the server is not contacted for a playlist
    // that will not be added.
    EXPECT_EQ(prober->calls, before);
    again->closeDialog();
    EXPECT_EQ(again->dialog(), PlaylistFormDialog::none);

    prober->hold = true;
    auto m = edit(id);
    QCoro::Task<void> check = m->submit();
    ASSERT_TRUE(waitUntil([&] { return m->checking(); }));
    // The row goes away while the probe is held, so the form has already passed its earlier steps.
    // The check then succeeds, and it is the save that finds no playlist to update.
    runTask(db().execute(QStringLiteral("DELETE FROM playlists")));
    prober->release();
    runTask(std::move(check));
    // The notice comes from the save, which may still be running when `submit()` has returned, so
    // it is waited for.
    ASSERT_TRUE(waitUntil([&] { return m->banner().has_value(); }));
    EXPECT_EQ(m->banner()->title, QStringLiteral("This playlist no longer exists"));
    EXPECT_FALSE(m->saving());
    EXPECT_TRUE(saves.empty());
}

TEST_F(PlaylistFormTest, GuideLinksOfTheSourceAreShownButNotStored)
{
    PlaylistProbeResult ok = probeOf(ProbeKind::ok);
    ok.headerEpgUrls = {QStringLiteral("http://h.example/a.xml"), QStringLiteral("http://h.example/b.xml")};
    prober->next = ok;
    auto m = addM3u();
    m->m3uPart()->setUrlText(QStringLiteral("http://lists.example/tv.m3u"));
    runTask(m->submit());
    ASSERT_TRUE(waitUntil([&] { return !saves.empty(); }));
    // The links found by the probe fill the form's rows, but the row in the database keeps an
    // empty list of its own. Stored as own links, they would later hide the source's header links,
    // since own links come first when the form is opened again.
    EXPECT_EQ(m->guidePart()->texts(), ok.headerEpgUrls);
    EXPECT_EQ(get(saves.front().first).epgUrls, QStringList{});

    // A typed link is the playlist's own.
    saves.clear();
    auto typed = addM3u();
    typed->m3uPart()->setUrlText(QStringLiteral("http://other.example/tv.m3u"));
    // The probe still reports its two header links here. A typed link keeps them out of the form
    // and is the one stored.
    typed->guidePart()->edit(0, QStringLiteral("http://mine.example/g.xml"));
    runTask(typed->submit());
    ASSERT_TRUE(waitUntil([&] { return !saves.empty(); }));
    EXPECT_EQ(typed->guidePart()->texts(), QStringList{QStringLiteral("http://mine.example/g.xml")});
    EXPECT_EQ(get(saves.front().first).epgUrls, QStringList{QStringLiteral("http://mine.example/g.xml")});
}

TEST_F(PlaylistFormTest, APickedFileIsStagedCheckedAndReplacesTheOldCopyOnlyWhenSaved)
{
    picks.push_back(uploadOf(QStringLiteral("first.m3u"), "#EXTM3U\n#EXTINF:-1,One\nhttp://a/1\n"));
    // Both the filling and the making of the form are passed in, because this playlist needs the
    // file mode and a pick before it can be submitted.
    const qint64 id = stored(
        [this](PlaylistFormModel &m) {
            runTask(m.pickFile());
            EXPECT_TRUE(m.validateAll().isEmpty());
        },
        [this] { return addM3u(M3uSource::file); });
    const Playlist p = get(id);
    EXPECT_EQ(p.name, QStringLiteral("first"));
    EXPECT_EQ(p.m3uFilePath, support.path() + QStringLiteral("/playlists/") + p.uid + QStringLiteral(".m3u"));
    // After the save a single file is left, named after the uid. The staged copy has taken its
    // final name and no second one remains.
    EXPECT_EQ(storedFiles(), QStringList{p.uid + QStringLiteral(".m3u")});

    // Picking a second file after a failed check deletes the first staged copy.
    picks.push_back(uploadOf(QStringLiteral("bad.m3u"), "nothing"));
    picks.push_back(uploadOf(QStringLiteral("second.m3u"), "#EXTM3U\n#EXTINF:-1,Two\nhttp://a/2\n"));
    prober->next = probeOf(ProbeKind::notPlaylist);
    auto m = edit(id);
    runTask(m->pickFile());
    runTask(m->submit());
    // The new copy is staged beside the old one as `<uid>.new.m3u`, so a failed check leaves the
    // stored playlist's file as it was.
    EXPECT_EQ(prober->lastPath, support.path() + QStringLiteral("/playlists/") + p.uid + QStringLiteral(".new.m3u"));
    EXPECT_EQ(prober->lastFileBytes, QByteArray("nothing"));
    // Picking again deletes the staged copy of the refused file. The new pick is not on the disk
    // yet, as the copy is written on submit, so just the old file is found.
    runTask(m->pickFile());
    EXPECT_EQ(storedFiles(), QStringList{p.uid + QStringLiteral(".m3u")});

    prober->next = probeOf(ProbeKind::ok);
    runTask(m->submit());
    ASSERT_TRUE(waitUntil([&] { return !saves.empty(); }));
    // The new contents arrive under the old name, so the path in the row does not change. The sync
    // is asked for all the same, as the path alone would not show that the file is another one.
    EXPECT_EQ(readAll(*p.m3uFilePath), QByteArray("#EXTM3U\n#EXTINF:-1,Two\nhttp://a/2\n"));
    EXPECT_EQ(storedFiles(), QStringList{p.uid + QStringLiteral(".m3u")});
    EXPECT_EQ(get(id).m3uFilePath, p.m3uFilePath);
    EXPECT_EQ(syncs, std::vector<qint64>{id}) << "a replaced file is synced again";
}

TEST_F(PlaylistFormTest, AFilePickerThatCannotOpenSaysSoAndOffersTheLink)
{
    pickerUnavailable = true;
    auto m = addM3u(M3uSource::file);
    // The picker's exception does not leave `pickFile()`; the form turns it into an error notice
    // whose action leads to the link mode.
    runTask(m->pickFile());
    EXPECT_EQ(m->bannerView().kind, QStringLiteral("error"));
    EXPECT_EQ(m->bannerView().tone, Theme::Danger);
    EXPECT_EQ(m->bannerView().title, QStringLiteral("The file chooser cannot open"));
    EXPECT_EQ(m->bannerView().action, QStringLiteral("useLink"));
    EXPECT_FALSE(m->m3uPart()->pickedFile());
    m->runBannerAction();
    EXPECT_EQ(m->modeName(), QStringLiteral("m3uUrl"));

    // A cancelled pick is no failure: no notice.
    pickerUnavailable = false;
    auto again = addM3u(M3uSource::file);
    runTask(again->pickFile());
    EXPECT_FALSE(again->bannerView().shown);
}

// A save outlives its page: the playlist it stores keeps its copy of the
// file, and nothing is shown on the page that went.
TEST_F(PlaylistFormTest, ASaveThatOutlivesItsPageKeepsTheFileOfThePlaylistItStores)
{
    // The gate has to be in place before the submit, because a save takes it along when it starts.
    // The save then stands still between its beginning and the database.
    saveGate = makeCompleter();
    const QByteArray bytes("#EXTM3U\n#EXTINF:-1,Kept\nhttp://a/1\n");
    picks.push_back(uploadOf(QStringLiteral("kept.m3u"), bytes));
    auto m = addM3u(M3uSource::file);
    runTask(m->pickFile());
    runTask(m->submit());
    ASSERT_TRUE(waitUntil([&] { return savesStarted == 1; }));
    // The staged copy is there before the save has stored anything, and from here on the running
    // save depends on it.
    ASSERT_EQ(storedFiles().size(), 1);
    m.reset(); // the page goes while the save waits
    EXPECT_EQ(storedFiles().size(), 1) << "a copy a running save may store stays";
    saveGate->complete();
    // The `saved` signal went with the page, so the end of the save is read from the fixture's
    // counter, and the id from `lastSavedId`.
    ASSERT_TRUE(waitUntil([&] { return savesFinished == 1; }));
    const QStringList files = storedFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(readAll(support.path() + QStringLiteral("/playlists/") + files.front()), bytes);
    const Playlist p = get(lastSavedId);
    EXPECT_EQ(p.m3uFilePath, support.path() + QStringLiteral("/playlists/") + files.front());
    EXPECT_TRUE(saves.empty()) << "the page that went leads nowhere";
}

TEST_F(PlaylistFormTest, AStagedCopyNeverSavedGoesWithThePageAndOnlyThePlaylistsFolderIsWritten)
{
    prober->hold = true;
    picks.push_back(uploadOf(QStringLiteral("a.m3u"), "#EXTM3U\n"));
    auto m = addM3u(M3uSource::file);
    runTask(m->pickFile());
    // The copy is staged before the probe, so one file is on the disk while the check is held,
    // with no playlist that refers to it.
    QCoro::Task<void> check = m->submit();
    ASSERT_TRUE(waitUntil([&] { return prober->calls == 1; }));
    EXPECT_EQ(storedFiles().size(), 1);
    m.reset(); // the page goes during the check
    // Nobody releases the probe, so the task can end just because the page cancels the check as it
    // goes. The staged copy must be deleted on this path, as no save has taken it over.
    runTask(std::move(check));
    EXPECT_EQ(storedFiles(), QStringList{});
    EXPECT_TRUE(saves.empty());

    // An edited playlist whose stored path lies outside the playlists folder
    // gets its new copy inside it; the outside file is left alone.
    prober->hold = false;
    const QString outside = support.file(QStringLiteral("elsewhere/list.m3u"));
    QDir().mkpath(QFileInfo(outside).absolutePath());
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#EXTM3U\nold\n");
    }
    PlaylistDraft d;
    d.kind = PlaylistKind::m3uFile;
    d.name = QStringLiteral("Outside");
    d.m3uFilePath = outside;
    // This playlist is stored straight through the service, since a form would copy the file into
    // its own folder and the path outside could not come about.
    const SavePlaylistResult r = runTask(service.savePlaylist(d, std::nullopt, std::nullopt, std::nullopt));
    picks.push_back(uploadOf(QStringLiteral("b.m3u"), "#EXTM3U\nnew\n"));
    auto e = edit(r.id);
    runTask(e->pickFile());
    runTask(e->submit());
    ASSERT_TRUE(waitUntil([&] { return !saves.empty(); }));
    const Playlist p = get(r.id);
    // The new copy's path is built from the support folder and the uid, not from the stored path.
    // The row moves over to it, and the file outside keeps its old contents.
    EXPECT_EQ(p.m3uFilePath, support.path() + QStringLiteral("/playlists/") + p.uid + QStringLiteral(".m3u"));
    EXPECT_EQ(readAll(*p.m3uFilePath), QByteArray("#EXTM3U\nnew\n"));
    EXPECT_EQ(readAll(outside), QByteArray("#EXTM3U\nold\n"));
}

} // namespace
} // namespace torvel
