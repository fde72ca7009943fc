/*
 * Drives the real player program on an X display and judges it by the lines it writes to its error
 * stream. An App starts the program in a folder of its own, collects those lines and waits on
 * them; ProviderProgram runs the server it talks to, and RoadRun ties both together with the
 * screen grabs. Keys go through xdotool to the focused window, so App::window() has to come before
 * the first press. The usual step takes a mark, presses, then looks at lines from that mark on, so
 * an older line can't pass for the answer. RoadRun::finish() ends a run with its checks.
 */
#include "host/e2e_road_kit.h"

#include "player/support/test_media.h"
#include "support/build_folder.h"
#include "support/desktop_tools.h"
#include "support/program_warnings.h"
#include "support/screenshot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcessEnvironment>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace torvel::test::e2e {

Home::Home()
{
    // App's constructor points HOME at this folder and the XDG variables at these four subfolders,
    // so the names must stay the same in both places.
    for (const char *sub : {"config", "data", "cache", "runtime"})
        QDir(dir_.path()).mkpath(QString::fromLatin1(sub));
    // The XDG base directory rules want the runtime folder open to its owner alone, mode 0700.
    QFile::setPermissions(dir_.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

App::App() : App(std::make_shared<Home>()) {}

// The home is shared, so it outlives this App while another holder keeps it: a second App given
// the same home starts on what the first one stored.
App::App(std::shared_ptr<Home> home) : home_(std::move(home))
{
    const QString root = home_->path();
    // Starts from the caller's environment, since the program still needs things like DISPLAY from
    // it; the entries below replace what would lead it to the user's own files.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("TORVEL_UI_TRACE"), QStringLiteral("1"));
    // A value inherited from the calling shell must not reach the program.
    env.remove(QStringLiteral("TORVEL_QUIT_AFTER_FIRST_FRAME"));
    torvel::test::markWarnings(env);
    process_.setProcessEnvironment(env);
    // Connected before the start, so the first output is collected too. err_ is only appended to
    // here, which keeps a line's index, and so a mark, valid for the whole run.
    QObject::connect(&process_, &QProcess::readyReadStandardError,
                     [this] { err_ += QString::fromUtf8(process_.readAllStandardError()); });
    process_.start(torvel::test::buildFolder() + QStringLiteral("/torvel_player"), {});
}

App::~App()
{
    // A test that stopped early leaves the program running; it is killed and waited for, so that
    // it doesn't live on into the next test.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QStringList App::wholeLines() const
{
    // The last piece is either a line still being written or the empty text after a final newline,
    // so it is dropped: "a\nb\nc" gives a and b. Splitting an empty text still gives one piece, so
    // removeLast() has something to remove.
    QStringList lines = err_.split(QLatin1Char('\n'));
    lines.removeLast();
    return lines;
}

// Polls `done` until it holds, `giveUp` holds, the program ends or `ms` runs out. `done` is called
// many times, and once more at the end, so it must bear repeating.
bool App::waitUntil(const std::function<bool()> &done, int ms, const std::function<bool()> &giveUp)
{
    (void)QTest::qWaitFor(
        [&] {
            // Takes in new output, which fills err_ through the connected slot, and paces the
            // polling at about 10 ms.
            process_.waitForReadyRead(10);
            return done() || (giveUp && giveUp()) || process_.state() == QProcess::NotRunning;
        },
        ms);
    // Asked again because the loop also stops for other reasons: a program that wrote the awaited
    // line and then ended still counts as a success.
    return done();
}

bool App::waitForLine(const QString &line, int ms)
{
    // Looks at the whole run, so a line written before the call counts. For the effect of a key
    // press, waitForLineAfter() with a mark is the one to use.
    return waitUntil([&] { return wholeLines().contains(line); }, ms);
}

QString App::waitForMatch(const QRegularExpression &pattern, int ms) { return waitForMatchAfter(0, pattern, ms); }

QString App::waitForMatchAfter(qsizetype mark, const QRegularExpression &pattern, int ms)
{
    // Stays empty on a timeout; otherwise it is the first matching line from the mark on, even
    // when later ones match too.
    QString found;
    (void)waitUntil(
        [&] {
            const QStringList lines = linesSince(mark);
            for (const QString &line : lines) {
                if (pattern.match(line).hasMatch()) {
                    found = line;
                    return true;
                }
            }
            return false;
        },
        ms);
    return found;
}

// Unlike a mark, `seen` counts focus lines, not lines of the whole output. With seen = 3 and five
// focus lines by now, the fifth one's key is returned, not the fourth's; on a timeout the result
// is empty.
QString App::waitForFocusAfter(qsizetype seen, int ms)
{
    (void)waitUntil([&] { return focusLines().size() > seen; }, ms);
    const QStringList lines = focusLines();
    return lines.size() > seen ? lines.last().mid(QStringLiteral("ui: focus ").size()) : QString();
}

// The latest focus told in the whole run; empty before the first one, as mid() of an empty text is
// empty.
QString App::focus() const { return lastLine(QStringLiteral("ui: focus ")).mid(QStringLiteral("ui: focus ").size()); }

QString traceKeyName(const QString &key)
{
    // The keys without a character, by xdotool's name where Qt's differs;
    // a combination is told by its last key.
    static const QHash<QString, QString> qtNames{
        {QStringLiteral("Escape"), QStringLiteral("Esc")},
        {QStringLiteral("Page_Up"), QStringLiteral("PgUp")},
        {QStringLiteral("Page_Down"), QStringLiteral("PgDown")},
        {QStringLiteral("BackSpace"), QStringLiteral("Backspace")},
        {QStringLiteral("Delete"), QStringLiteral("Del")},
        {QStringLiteral("Insert"), QStringLiteral("Ins")},
        {QStringLiteral("KP_Enter"), QStringLiteral("Enter")},
        {QStringLiteral("ISO_Left_Tab"), QStringLiteral("Backtab")},
    };
    // Keys with the same name in xdotool and Qt. They need a list of their own, because a name
    // found in neither table is told as "character".
    static const QStringList sameNames{QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Up"),
                                       QStringLiteral("Down"), QStringLiteral("Tab"),   QStringLiteral("Return"),
                                       QStringLiteral("Home"), QStringLiteral("End"),   QStringLiteral("Menu")};
    // "ctrl+f" becomes "f" and so "character"; a key without a plus sign is its own last section.
    const QString last = key.section(QLatin1Char('+'), -1);
    if (sameNames.contains(last))
        return last;
    return qtNames.value(last, QStringLiteral("character"));
}

bool App::waitForKeySettledAfter(qsizetype mark, const QString &key, int ms)
{
    // Inside a control that enters a secret every key is told as "hidden".
    const QStringList told{QStringLiteral("ui: key settled ") + traceKeyName(key),
                           QStringLiteral("ui: key settled hidden")};
    // Compares whole lines: for "Escape" it waits for "ui: key settled Esc". Letters and digits
    // share the name "character", so the mark, not the key, is what tells one such press from an
    // earlier one.
    return waitUntil(
        [&] {
            const QStringList lines = linesSince(mark, QStringLiteral("ui: key settled "));
            return std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return told.contains(line); });
        },
        ms);
}

bool App::waitForFocus(const QString &key, int ms)
{
    // Only the latest focus counts: an item the focus merely passed through before this looked is
    // not seen.
    return waitUntil([&] { return focus() == key; }, ms);
}

// `mark` is an index into wholeLines(), not into the filtered result. A mark at or past the end
// gives an empty list, and an empty prefix keeps all lines from the mark on.
QStringList App::linesSince(qsizetype mark, const QString &prefix) const
{
    QStringList out;
    const QStringList lines = wholeLines();
    for (qsizetype i = mark; i < lines.size(); ++i) {
        if (lines[i].startsWith(prefix))
            out << lines[i];
    }
    return out;
}

QString App::lastLine(const QString &prefix) const
{
    const QStringList lines = linesSince(0, prefix);
    return lines.isEmpty() ? QString() : lines.last();
}

// The position reports ("ui: player at 12s") share the prefix of the states; they are left out so
// that the last entry is a state.
QStringList App::playerStates(qsizetype mark) const
{
    QStringList out;
    const QStringList lines = linesSince(mark, QStringLiteral("ui: player "));
    for (const QString &line : lines)
        if (!line.startsWith(QStringLiteral("ui: player at ")))
            out << line;
    return out;
}

// The last state told in the whole run, "playing" for "ui: player playing". It may date from an
// earlier stream, so a test for a new one should use playerStates() with a mark.
QString App::playerState() const
{
    const QStringList states = playerStates();
    return states.isEmpty() ? QString() : states.last().mid(QStringLiteral("ui: player ").size());
}

// The last position in whole seconds told since the mark: "ui: player at 42s" gives 42. Without a
// report it is -1, which can't be mistaken for the start of the stream, 0.
int App::positionSince(qsizetype mark) const
{
    static const QRegularExpression at(QStringLiteral("^ui: player at ([0-9]+)s$"));
    int out = -1;
    const QStringList lines = linesSince(mark, QStringLiteral("ui: player at "));
    for (const QString &line : lines)
        if (const auto m = at.match(line); m.hasMatch())
            out = m.captured(1).toInt();
    return out;
}

bool App::waitForLineAfter(qsizetype mark, const QString &line, int ms)
{
    return waitUntil([&] { return linesSince(mark).contains(line); }, ms);
}

bool App::waitForLocationAfter(qsizetype mark, const QString &location, int ms)
{
    // The line must match exactly, so a location with a query behind it doesn't count here;
    // openDestination() allows for one.
    return waitForLineAfter(mark, QStringLiteral("ui: location ") + location, ms);
}

// Polls for a window with exactly this title, gives it the keyboard focus and returns its id, or
// an empty text when none came.
QString App::window(int ms)
{
    QString found;
    (void)waitUntil(
        [&] {
            QString out;
            // Until the window is there the search fails, which just means another round.
            if (runTool(QStringLiteral("xdotool"),
                        {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Torvel Player$")},
                        &out) != 0)
                return false;
            found = out.split(QLatin1Char('\n')).first().trimmed();
            return !found.isEmpty();
        },
        ms);
    // xdotool sends keys to the window that has the focus, so pressKey() and typeText() depend on
    // this. --sync holds on until the focus has really moved.
    if (!found.isEmpty())
        runTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), found});
    return found;
}

// Returns once the server has written its first line, which tells its address, or after 15 seconds
// or its early end. baseUrl_ then stays empty.
ProviderProgram::ProviderProgram(const QStringList &args)
{
    process_.start(torvel::test::buildFolder() + QStringLiteral("/tests/torvel_fake_provider"), args);
    (void)QTest::qWaitFor(
        [&] {
            process_.waitForReadyRead(10);
            out_ += QString::fromUtf8(process_.readAllStandardOutput());
            return out_.contains(QLatin1Char('\n')) || process_.state() == QProcess::NotRunning;
        },
        15000);
    // Anchored to the start of the output, so the address has to be in the very first line; it
    // runs up to the next white space.
    const auto m = QRegularExpression(QStringLiteral("^fake provider: (\\S+)")).match(out_);
    if (m.hasMatch())
        baseUrl_ = m.captured(1);
}

ProviderProgram::~ProviderProgram()
{
    // Waiting after the kill also clears the process from /proc, where RoadRun::finish() looks for
    // it right after.
    process_.kill();
    process_.waitForFinished(5000);
}

// Gives the requests from the start of the run each time, so a caller remembers the size before a
// step and reads on from there. The line "stream 200 /x" comes back as "200 /x".
QStringList ProviderProgram::requests()
{
    out_ += QString::fromUtf8(process_.readAllStandardOutput());
    QStringList out;
    const QStringList lines = out_.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        if (line.startsWith(QStringLiteral("stream ")))
            out << line.mid(7);
    return out;
}

// The names are xdotool's, with combinations such as "ctrl+f"; traceKeyName() turns them into
// those of the trace.
void pressKey(const QString &key) { runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), key}); }

void typeText(const QString &text)
{
    // A letter beyond ASCII has no key of its own: xdotool lends it a spare
    // key for the press. One such letter at a time, each with a slower press.
    QString ascii;
    // The delay is in milliseconds. Empty runs are skipped: they arise when the text starts or
    // ends with a letter beyond ASCII, or has two in a row.
    const auto typeRun = [](const QString &run, const char *delay) {
        if (!run.isEmpty())
            runTool(QStringLiteral("xdotool"),
                    {QStringLiteral("type"), QStringLiteral("--delay"), QString::fromLatin1(delay), run});
    };
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            ascii += c;
            continue;
        }
        // What was gathered goes out first, or the letters would arrive out of order. "Zoë1" is
        // typed as "Zo", then "ë", then "1".
        typeRun(std::exchange(ascii, QString()), "5");
        typeRun(QString(c), "300");
    }
    typeRun(ascii, "5");
}

// Presses `key` up to `limit` times and returns the item reached, for the caller to compare with
// its target. `at` starts empty, so there is at least one press even when the focus is already on
// a target. With no targets and a limit of 1 it is a single step.
QString moveFocusTo(App &app, const QString &key, const QStringList &targets, int limit)
{
    const QString focusLine = QStringLiteral("ui: focus ");
    QString at;
    for (int i = 0; i < limit && !targets.contains(at); ++i) {
        // Taken before the press, as the answer may be written before pressKey() returns.
        const qsizetype mark = app.mark();
        pressKey(key);
        // The focus is read once the program tells that the press has
        // settled: one press may move it twice (the item it reached passes
        // it on to its first row), and a press again between the two moves
        // would go past the target.
        const bool settled = app.waitForKeySettledAfter(mark, key);
        // A key that reached no item yet (the page still being built) moves
        // nothing: the next press tries again, once a move told late has had
        // the time it takes on a loaded machine (a press again before it
        // would go past the target).
        if (settled && app.linesSince(mark, focusLine).isEmpty())
            (void)app.waitUntil([&] { return !app.linesSince(mark, focusLine).isEmpty(); }, 10000);
        // Empty when this press moved nothing, so a caller can tell a standstill from a move.
        at = app.linesSince(mark, focusLine).isEmpty() ? QString() : app.focus();
        // The focus may already have reached a target that way when a press
        // finds nothing further.
        if (!targets.contains(at) && targets.contains(app.focus()))
            at = app.focus();
    }
    return at;
}

// Presses just once, whatever the wait; a press that opens nothing ends in false after `ms`.
bool pressUntilLocation(App &app, const QString &key, const QString &location, int ms)
{
    const qsizetype mark = app.mark();
    pressKey(key);
    return app.waitForLocationAfter(mark, location, ms);
}

// One Escape may hide the player's controls rather than leave, hence up to two presses. They are
// not sent blindly: a second one after the page has changed would act on the next page.
bool escapeUntilTheLocationChanges(App &app)
{
    for (int press = 0; press < 2; ++press) {
        const qsizetype mark = app.mark();
        pressKey(QStringLiteral("Escape"));
        bool hidOnly = false;
        const bool left = app.waitUntil(
            [&] {
                if (!app.linesSince(mark, QStringLiteral("ui: location ")).isEmpty())
                    return true;
                const QStringList focus = app.linesSince(mark, QStringLiteral("ui: focus "));
                // The focus landing on a player item means the press was used up inside the
                // player. `done` sets this and still returns false; `giveUp`, asked right after
                // it, then ends the wait.
                hidOnly = !focus.isEmpty() && focus.last().startsWith(QStringLiteral("ui: focus player-"));
                return false;
            },
            30000, [&] { return hidOnly; });
        if (left)
            return true;
        // Neither a new location nor a player focus came, so a second press would have nothing to
        // go by.
        if (!hidOnly)
            return false;
        // Hidden only, or hidden on the way out: the location may still
        // come without a second press.
        if (app.waitUntil([&] { return !app.linesSince(mark, QStringLiteral("ui: location ")).isEmpty(); }, 2000))
            return true;
    }
    return false;
}

void closeAndExpectACleanExit(App &app)
{
    // The ASSERT macros leave only this function, not its caller, and need it to return void.
    ASSERT_EQ(runTool(torvel::test::buildFolder() + QStringLiteral("/tests/torvel_x_grab"),
                      {QStringLiteral("--close"), QStringLiteral("Torvel Player")}),
              0);
    ASSERT_TRUE(app.waitForExit()) << app.err().toStdString();
    // Checked along with the exit code, since Qt gives that code a meaning only after a normal
    // exit.
    EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process().exitCode(), 0) << app.err().toStdString();
}

RootGrabs::RootGrabs(QString run) : run_(std::move(run)) {}

void RootGrabs::take(const QString &step)
{
    // The number is the grab's place in the run, padded to two digits so that the files sort in
    // order: the first step of run "road-keys", named "welcome", gives
    // e2e-road-keys-01-welcome.png.
    const QString path = QStringLiteral("%1/e2e-%2-%3-%4.png")
                             .arg(torvel::test::screenshotDir(), run_)
                             .arg(paths_.size() + 1, 2, 10, QLatin1Char('0'))
                             .arg(step);
    // A picture left by an earlier run must not pass for this one if the grab fails.
    QFile::remove(path);
    const QString grabber = torvel::test::buildFolder() + QStringLiteral("/tests/torvel_x_grab");
    EXPECT_EQ(runTool(grabber, {path}), 0) << step.toStdString();
    QImage shot(path);
    // Without a readable picture the step is not added to paths_; the sheet goes without it and
    // the next step takes the same number.
    if (shot.isNull())
        return;
    // The trace line a step waits for may come before its frame is drawn:
    // grabbed again until two grabs in a row agree (a page at rest), a few
    // times at most (a playing picture never rests).
    const QString again = cuts_.file(QStringLiteral("again.png"));
    for (int i = 0; i < 6; ++i) {
        if (runTool(grabber, {again}) != 0)
            break;
        const QImage next(again);
        // An equal picture means the page is at rest; an unreadable one ends the tries and keeps
        // the last good grab.
        if (next.isNull() || next == shot)
            break;
        shot = next;
        // QFile::copy() doesn't overwrite, so the older grab has to go first.
        QFile::remove(path);
        QFile::copy(again, path);
    }
    paths_ << path;
}

QString RootGrabs::sheet() const
{
    if (paths_.isEmpty())
        return {};
    // Each grab cut to the window and numbered in order for ffmpeg's image
    // sequence; four to a row.
    for (qsizetype i = 0; i < paths_.size(); ++i) {
        const QImage root(paths_[i]);
        // With no window set, or one outside the picture, the area is empty and the whole root
        // picture is used.
        const QRect area = window_.intersected(root.rect());
        const QImage cut = area.isEmpty() ? root : root.copy(area);
        // Brought to one size regardless of shape, since the tiles need equal pictures. The names
        // 001.png, 002.png and so on fit the %03d pattern below, which also passes over again.png
        // in the same folder.
        if (!cut.scaled(640, 360, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                 .save(cuts_.file(QStringLiteral("%1.png").arg(i + 1, 3, 10, QLatin1Char('0')))))
            return {};
    }
    const int columns = 4;
    // Rounded up: 9 grabs need (9 + 3) / 4 = 3 rows, 8 need 2.
    const int rows = int((paths_.size() + columns - 1) / columns);
    const QString sheet = QStringLiteral("%1/e2e-%2-sheet.png").arg(torvel::test::screenshotDir(), run_);
    QFile::remove(sheet);
    // The tile filter joins the whole sequence into one picture, so one output frame is enough;
    // places left over in the last row stay white.
    const int rc = runTool(QStringLiteral("ffmpeg"),
                           {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                            QStringLiteral("-framerate"), QStringLiteral("1"), QStringLiteral("-i"),
                            cuts_.file(QStringLiteral("%03d.png")), QStringLiteral("-vf"),
                            QStringLiteral("tile=%1x%2:padding=6:margin=6:color=white").arg(columns).arg(rows),
                            QStringLiteral("-frames:v"), QStringLiteral("1"), sheet});
    return rc == 0 && QFileInfo::exists(sheet) ? sheet : QString();
}

QRect windowGeometry(const QString &window) { return torvel::test::xWindowGeometry(window); }

QStringList runWarnings(const QStringList &lines)
{
    // Names under .invalid are reserved and never resolve, so artwork from there is bound to fail
    // to load. The pattern is held to that host, that QML file and a connection error, so that
    // other artwork failures don't fit it.
    static const QRegularExpression unreachableArtwork(
        QStringLiteral("^qt\\.warning: qrc:/Torvel/frame/images/ArtworkImage\\.qml:[0-9:]+ QML QQuickImage\\*: "
                       "HttpError\\(connectionError, GET http://img\\.invalid/"));
    return torvel::test::warningLines(lines, unreachableArtwork);
}

// Finds processes by the HOME they were started with. Children inherit it, so a helper is found
// even after the program that started it has ended.
QList<qint64> processesOfHome(const QString &home)
{
    QList<qint64> out;
    const QByteArray entry = "HOME=" + home.toLocal8Bit();
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : pids) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        QFile environ(QStringLiteral("/proc/%1/environ").arg(name));
        // Entries that aren't process ids, such as "self", are passed over, as are processes that
        // have ended meanwhile or belong to another user.
        if (!number || !environ.open(QIODevice::ReadOnly))
            continue;
        // The entries are separated by zero bytes and compared whole, so the home /tmp/a doesn't
        // match a process of /tmp/ab.
        if (environ.readAll().split('\0').contains(entry))
            out << pid;
    }
    return out;
}

QStringList filesHolding(const QString &folder, const QString &text)
{
    // The text as it is and in two percent-encoded forms, as encoders differ on the marks !*'().
    // For "a b!" these are "a b!", "a%20b%21" and "a%20b!".
    const QList<QByteArray> forms{text.toUtf8(), QUrl::toPercentEncoding(text), QUrl::toPercentEncoding(text, "!*'()")};
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Searched as raw bytes, so databases and other binary files are covered too, but not text
        // stored compressed or in another encoding such as UTF-16.
        const QByteArray bytes = file.readAll();
        for (const QByteArray &form : forms)
            if (bytes.contains(form)) {
                out << file.fileName();
                // Plain text has three equal forms; stopping at the first keeps a file from being
                // listed more than once.
                break;
            }
    }
    return out;
}

// Expects the focus in the server field and leaves it in the password field. A single Down is
// allowed between fields, so an item added between them makes this fail.
void typeTheXtreamFields(App &app, const QString &server, const Login &login)
{
    typeText(server);
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {QStringLiteral("playlists-username-field-input")}, 1),
              QStringLiteral("playlists-username-field-input"));
    typeText(login.username);
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {QStringLiteral("playlists-password-field-input")}, 1),
              QStringLiteral("playlists-password-field-input"));
    typeText(login.password);
}

// Only moves the focus to the button; the caller presses Return. Down may reach the cancel button
// of the same footer first, and then one step to the right is tried.
bool focusCheckAndSave(App &app)
{
    const QString footer =
        moveFocusTo(app, QStringLiteral("Down"),
                    {QStringLiteral("playlists-check-save"), QStringLiteral("playlists-cancel-footer")});
    if (footer == QStringLiteral("playlists-cancel-footer"))
        return moveFocusTo(app, QStringLiteral("Right"), {QStringLiteral("playlists-check-save")}, 1) ==
               QStringLiteral("playlists-check-save");
    return footer == QStringLiteral("playlists-check-save");
}

RoadRun::RoadRun(const QString &name, Login login, const QStringList &providerArgs)
    : login_(std::move(login)), grabs_(name)
{
    // Long enough for every road's seeks; picture and sound as a stream
    // sends them.
    clip_ = torvel::test::makeClip(media_.path(), QStringLiteral("stream.ts"),
                                   {.seconds = 240, .container = QStringLiteral("ts")});
    // provider_ stays null then, a case finish() allows for.
    if (clip_.isEmpty())
        return;
    // Reads login_, as the parameter was moved from above. The provider gets the same name and
    // password that are later typed into the program.
    provider_ =
        std::make_unique<ProviderProgram>(QStringList{QStringLiteral("--media"), clip_, QStringLiteral("--username"),
                                                      login_.username, QStringLiteral("--password"), login_.password} +
                                          providerArgs);
}

// Finds and focuses the window, and notes its place on the screen so that sheet() can cut the
// grabs to it.
bool RoadRun::meetWindow(App &app)
{
    const QString window = app.window();
    if (window.isEmpty())
        return false;
    grabs_.setWindow(windowGeometry(window));
    // The pointer out of the window: no hover marks in the grabs.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("1910"), QStringLiteral("1070")});
    return true;
}

// Walks from the first page to a filled channel list. Its waits look at the whole output, which
// suits a program just started; in a later part of a run the old lines would satisfy them at once.
void RoadRun::addXtreamLoginFromWelcome(App &app)
{
    ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location /welcome"), 60000)) << app.err().toStdString();
    ASSERT_TRUE(meetWindow(app));
    ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: focus add-playlist-xtream"))) << app.err().toStdString();
    grabs_.take(QStringLiteral("welcome"));
    ASSERT_TRUE(pressUntilLocation(app, QStringLiteral("Return"), QStringLiteral("/playlists/add/xtream")))
        << app.err().toStdString();
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {QStringLiteral("playlists-server-field-input")}),
              QStringLiteral("playlists-server-field-input"))
        << app.err().toStdString();
    typeTheXtreamFields(app, provider_->baseUrl(), login_);
    grabs_.take(QStringLiteral("login-typed"));
    ASSERT_TRUE(focusCheckAndSave(app)) << app.err().toStdString();
    pressKey(QStringLiteral("Return"));
    // The id in the path is given by the program, so any number is accepted.
    ASSERT_FALSE(
        app.waitForMatch(QRegularExpression(QStringLiteral("^ui: location /playlists/[0-9]+/first-sync$")), 60000)
            .isEmpty())
        << app.err().toStdString();
    grabs_.take(QStringLiteral("first-sync"));
    ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location /live"), 120000)) << app.err().toStdString();
    // The location comes before the rows may be there; a focused channel shows that the next key
    // has a row to act on.
    ASSERT_FALSE(
        app.waitForMatch(QRegularExpression(QStringLiteral("^ui: focus live-channel-[a-z]:")), 60000).isEmpty())
        << app.err().toStdString();
}

// The order matters: the program is closed first, so that warnings from its shutdown are counted
// and no process of its home should remain. Only then is the provider stopped.
void RoadRun::finish(App &app)
{
    // Read now, because provider_ is gone by the time the id is looked up in /proc.
    const qint64 providerPid = provider_ ? provider_->pid() : 0;
    closeAndExpectACleanExit(app);
    const QStringList warnings = runWarnings(app.linesSince(0));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(app.err().contains(login_.password)) << "the password is in the program's lines";
    EXPECT_TRUE(processesOfHome(app.home()).isEmpty()) << "a process of the run is left";
    provider_.reset();
    if (providerPid > 0) {
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(providerPid))) << "the provider is left";
    }
    EXPECT_FALSE(grabs_.sheet().isEmpty()) << "the contact sheet";
}

bool openDestination(App &app, Destination destination)
{
    // Indexed by the value of Destination, and the same number ends the rail item's focus name:
    // entry 1, "/live", belongs to desktopDestination1. A change of order has to be made in all
    // three.
    static const char *const kLocations[] = {"/home",   "/live",      "/movies",    "/series",
                                             "/search", "/favorites", "/playlists", "/settings"};
    const int index = int(destination);
    const QString target = QStringLiteral("desktopDestination%1").arg(index);
    // Toward the rail until it holds the focus (a page may need a few presses).
    QString at = app.focus();
    // One press at a time, as the key toward the rail is asked for anew. A press that moved
    // nothing gives an empty text and is simply followed by another.
    for (int i = 0; i < 8 && !at.startsWith(QStringLiteral("desktopDestination")); ++i)
        at = moveFocusTo(app, app.towardRail(), {}, 1);
    if (!at.startsWith(QStringLiteral("desktopDestination")))
        return false;
    const int from = at.mid(QStringLiteral("desktopDestination").size()).toInt();
    // Going from 1 to 6 takes five presses of Down. With the item already focused no press may be
    // made, as moveFocusTo() makes at least one and would step off it.
    if (from != index &&
        moveFocusTo(app, from < index ? QStringLiteral("Down") : QStringLiteral("Up"), {target}, 8) != target)
        return false;
    const QString location = QString::fromLatin1(kLocations[index]);
    // A destination already shown gets no new location line.
    if (app.lastLine(QStringLiteral("ui: location ")).startsWith(QStringLiteral("ui: location ") + location)) {
        // A page below the destination, such as "/playlists/3" for "/playlists", counts as shown
        // too. Nothing is waited for in this case.
        pressKey(QStringLiteral("Return"));
        return true;
    }
    const qsizetype mark = app.mark();
    pressKey(QStringLiteral("Return"));
    // Allows a query behind the path but not a longer path: "/search?q=a" fits, "/searching"
    // doesn't.
    return !app.waitForMatchAfter(
                   mark, QRegularExpression(
                             QStringLiteral("^ui: location %1([?].*)?$").arg(QRegularExpression::escape(location))))
                .isEmpty();
}

// The outcome of the wait isn't reported, so the caller has to check the condition itself.
void holdKeyUntil(App &app, const QString &key, const std::function<bool()> &done, int ms)
{
    runTool(QStringLiteral("xdotool"), {QStringLiteral("keydown"), key});
    (void)app.waitUntil(done, ms);
    // Sent after a timeout as well; otherwise the key would stay down on the X server and disturb
    // the steps that follow.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("keyup"), key});
}

} // namespace torvel::test::e2e
