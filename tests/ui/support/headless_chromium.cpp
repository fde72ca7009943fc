/*
 * Runs a headless Chromium as a child process and drives one page of it with DevTools messages
 * over two pipes. The constructor starts the browser, creates a blank page and attaches a session
 * to it; the other methods all go through call, which sends one numbered message and runs the Qt
 * event loop until the answer with that number arrives. Opening a page does not wait for it to
 * load, so a test calls waitFor before it reads or fills anything. The destructor ends the whole
 * process group before the profile folder is removed.
 */
#include "ui/support/headless_chromium.h"

#include "support/build_folder.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX has the program declare this itself; it is handed to posix_spawn so that the browser
// inherits the test's environment.
extern char **environ;

namespace torvel::test {

namespace {

// Bounds one call and also one waitFor. As waitFor looks at the clock only between evaluations, a
// last unanswered one can stretch it to about twice this.
constexpr auto kBrowserDeadline = std::chrono::seconds(20);

} // namespace

// Returns the first of the two names found on the PATH, or an empty string, in which case the
// constructor starts nothing.
QString HeadlessChromium::program()
{
    for (const char *name : {"chromium", "chromium-browser"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

HeadlessChromium::HeadlessChromium(const QString &language) : profile_(std::make_unique<TempDir>())
{
    const QString path = program();
    if (path.isEmpty())
        return;
    // Named from the test's side: down carries messages to the browser, up brings its answers.
    // Index 0 is the reading end, index 1 the writing end.
    int down[2];
    int up[2];
    if (pipe(down) != 0 || pipe(up) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With --remote-debugging-pipe Chromium reads messages from descriptor 3 and writes to
    // descriptor 4, so these numbers are fixed.
    posix_spawn_file_actions_adddup2(&actions, down[0], 3);
    posix_spawn_file_actions_adddup2(&actions, up[1], 4);
    const QByteArray programBytes = path.toLocal8Bit();
    const QList<QByteArray> args = {programBytes,
                                    "--headless=new",
                                    "--remote-debugging-pipe",
                                    "--no-sandbox",
                                    "--disable-gpu",
                                    "--no-first-run",
                                    "--no-default-browser-check",
                                    "--disable-extensions",
                                    "--disable-background-networking",
                                    "--window-size=412,900",
                                    "--user-data-dir=" + profile_->path().toLocal8Bit(),
                                    "--lang=" + language.toLatin1(),
                                    "--accept-lang=" + language.toLatin1(),
                                    "about:blank"};
    // These pointers lead into the byte arrays of args, which must therefore outlive the spawn;
    // the null at the end marks where the list stops.
    std::vector<char *> argv;
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    // A process group of its own: its helper processes end with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child the leader of a new group whose id is its own pid, which lets the
    // destructor signal the group as -pid_.
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned = posix_spawn(&pid_, programBytes.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // These ends belong to the child. If the test kept the writing end of up, its own copy would
    // hold that pipe open after the browser had gone.
    close(down[0]);
    close(up[1]);
    if (spawned != 0) {
        // posix_spawn reports failure by its return value and may leave pid_ undefined; -1 keeps
        // the destructor from signalling anything.
        pid_ = -1;
        close(down[1]);
        close(up[0]);
        return;
    }
    toBrowser_ = down[1];
    fromBrowser_ = up[0];
    // Reading must not block: call empties the pipe and then returns to the event loop. The
    // writing end stays blocking.
    fcntl(fromBrowser_, F_SETFL, fcntl(fromBrowser_, F_GETFL) | O_NONBLOCK);
    // The false sends this to the browser itself, as no page session exists yet.
    const Json created = call(QStringLiteral("Target.createTarget"), Json{{"url", "about:blank"}}, false);
    if (!created.contains("targetId"))
        return;
    // With flatten, the page's messages share this same pipe and are told apart by the sessionId
    // that call adds.
    const Json attached = call(QStringLiteral("Target.attachToTarget"),
                               Json{{"targetId", created["targetId"]}, {"flatten", true}}, false);
    if (attached.contains("sessionId"))
        session_ = QString::fromStdString(attached["sessionId"].get<std::string>());
}

HeadlessChromium::~HeadlessChromium()
{
    if (toBrowser_ >= 0)
        close(toBrowser_);
    if (fromBrowser_ >= 0)
        close(fromBrowser_);
    // The guard matters: kill with 0 would signal the test's own process group.
    if (pid_ > 0) {
        kill(-pid_, SIGTERM);
        int status = 0;
        // The leader has to be reaped first; as a zombie it would still count as a member and the
        // group would seem alive below.
        waitpid(pid_, &status, 0);
        // Its helpers write into the profile until they end: the profile
        // goes once none is left.
        QElapsedTimer waited;
        waited.start();
        // Signal 0 sends nothing and only asks whether the group still has a member. After 20
        // seconds whatever is left is killed outright.
        while (kill(-pid_, 0) == 0 && waited.elapsed() < 20000)
            usleep(10000);
        if (kill(-pid_, 0) == 0)
            kill(-pid_, SIGKILL);
    }
}

// Sends one message and waits for its answer. The result is null when the write fails, when the
// browser answers with an error or when the deadline passes; only the last also fails the test
// here.
Json HeadlessChromium::call(const QString &method, Json params, bool inSession)
{
    const int id = nextId_++;
    Json message = {{"id", id}, {"method", method.toStdString()}, {"params", std::move(params)}};
    if (inSession && !session_.isEmpty())
        message["sessionId"] = session_.toStdString();
    QByteArray bytes = QByteArray::fromStdString(message.dump());
    // A zero byte ends each message, in both directions.
    bytes.append('\0');
    qsizetype written = 0;
    // A pipe may take only part of a long message, so the rest is sent from where the last write
    // stopped.
    while (written < bytes.size()) {
        const ssize_t n = write(toBrowser_, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0)
            return Json();
        written += n;
    }
    // Reads whatever the browser sent, keeping every answer by its id.
    const auto readAnswers = [this] {
        char chunk[65536];
        for (;;) {
            const ssize_t n = read(fromBrowser_, chunk, sizeof chunk);
            if (n <= 0)
                break;
            buffer_.append(chunk, qsizetype(n));
        }
        // A chunk can hold several messages or end inside one. Whole ones are taken off the front;
        // an unfinished tail stays in buffer_ until the next read completes it.
        for (qsizetype end = buffer_.indexOf('\0'); end >= 0; end = buffer_.indexOf('\0')) {
            const QByteArray one = buffer_.left(end);
            buffer_.remove(0, end + 1);
            try {
                const Json parsed = jsonDecodeText(one);
                // An error answer has no result; storing null for it ends the wait at once instead
                // of at the deadline.
                if (parsed.contains("id"))
                    answers_[parsed["id"].get<int>()] = parsed.contains("result") ? parsed["result"] : Json();
            } catch (...) {
                // Events and anything unreadable are not answers.
            }
        }
    };
    QElapsedTimer waited;
    waited.start();
    while (!answers_.count(id) && waited.elapsed() < std::chrono::milliseconds(kBrowserDeadline).count()) {
        readAnswers();
        if (answers_.count(id))
            break;
        // Five milliseconds of event loop between reads let timers and sockets on this thread run,
        // so a server living in the test can answer the browser meanwhile.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const bool got = answers_.count(id) > 0;
    EXPECT_TRUE(got) << method.toStdString();
    Json answer = got ? answers_[id] : Json();
    answers_.erase(id);
    return answer;
}

void HeadlessChromium::open(const QString &url)
{
    call(QStringLiteral("Page.enable"), Json::object());
    call(QStringLiteral("Page.navigate"), Json{{"url", url.toStdString()}});
}

Json HeadlessChromium::evaluate(const QString &script)
{
    // returnByValue brings the value itself as JSON rather than a handle to an object in the page.
    // A script that throws or yields undefined gives null.
    const Json result =
        call(QStringLiteral("Runtime.evaluate"), Json{{"expression", script.toStdString()}, {"returnByValue", true}});
    if (result.contains("exceptionDetails") || !result.contains("result"))
        return Json();
    const Json &value = result["result"];
    return value.contains("value") ? value["value"] : Json();
}

QString HeadlessChromium::text(const QString &script)
{
    const Json value = evaluate(script);
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

bool HeadlessChromium::waitFor(const QString &script)
{
    // Not waitUntil: each evaluation runs the event loop itself.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < std::chrono::milliseconds(kBrowserDeadline).count()) {
        // Only a real true ends the wait; 1 or a non-empty string does not. Null, as from a script
        // that throws while the page is still being built, means another try.
        const Json value = evaluate(script);
        if (value.is_boolean() && value.get<bool>())
            return true;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return false;
}

void HeadlessChromium::setFile(const QString &selector, const QString &path)
{
    // The search starts from the root's node id, so the document has to be fetched first.
    const Json document = call(QStringLiteral("DOM.getDocument"), Json::object());
    const Json found = call(QStringLiteral("DOM.querySelector"),
                            Json{{"nodeId", document["root"]["nodeId"]}, {"selector", selector.toStdString()}});
    call(QStringLiteral("DOM.setFileInputFiles"),
         Json{{"nodeId", found["nodeId"]}, {"files", Json::array({path.toStdString()})}});
}

bool HeadlessChromium::typeInto(const QString &selector, const QString &text)
{
    // Dumping the selector as JSON turns it into a quoted script string: input[name="q"] becomes
    // "input[name=\"q\"]" and cannot end the literal early.
    const Json focused =
        evaluate(QStringLiteral("(() => { const e = document.querySelector(%1);"
                                " if (!e) return false; e.focus(); return document.activeElement === e; })()")
                     .arg(QString::fromStdString(Json(selector.toStdString()).dump())));
    if (!focused.is_boolean() || !focused.get<bool>())
        return false;
    // The text goes in as one piece wherever the focus is, which is why the focus was confirmed
    // first.
    call(QStringLiteral("Input.insertText"), Json{{"text", text.toStdString()}});
    return true;
}

void HeadlessChromium::allowDownloads(const QString &folder)
{
    // Sent without the session, since this is a setting of the browser and not of the page.
    call(QStringLiteral("Browser.setDownloadBehavior"),
         Json{{"behavior", "allow"}, {"downloadPath", folder.toStdString()}}, false);
}

void HeadlessChromium::screenshot(const QString &name)
{
    const Json shot = call(QStringLiteral("Page.captureScreenshot"), Json{{"format", "png"}});
    if (!shot.contains("data"))
        return;
    // Shots go to the build folder's screenshots; one of the same name is overwritten. The picture
    // arrives as base64 text and is decoded before it is written.
    const QString dir = buildFolder() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    QFile file(dir + u'/' + name + QStringLiteral(".png"));
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray::fromBase64(QByteArray::fromStdString(shot["data"].get<std::string>())));
}

} // namespace torvel::test
