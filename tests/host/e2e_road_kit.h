#pragma once
// The machinery of the end-to-end roads: the real program started in a home
// of its own, driven with keys from outside (xdotool), its progress read
// from the TORVEL_UI_TRACE lines it writes, the screen grabbed after each
// step onto one contact sheet per road, and the window closed as a window
// manager would close it.

#include "support/temp_dir.h"

#include <QList>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace torvel::test::e2e {

// A home for the program: HOME and the XDG folders under one temporary
// folder. Kept apart from the program so that a second start finds what
// the first left.
class Home {
public:
    Home();
    QString path() const { return dir_.path(); }

private:
    TempDir dir_;
};

// The program running in a home, its error output (where the trace lines
// go) kept.
class App {
public:
    // A fresh home of its own.
    App();
    // The given home, as a later start of the program finds it.
    explicit App(std::shared_ptr<Home> home);
    ~App();
    App(const App &) = delete;
    App &operator=(const App &) = delete;

    // Waits until the output holds `line` as a whole line.
    bool waitForLine(const QString &line, int ms = 30000);
    // Waits until a line of the output matches `pattern`; gives that line.
    QString waitForMatch(const QRegularExpression &pattern, int ms = 30000);
    // Like waitForMatch, only among the lines after `mark`.
    QString waitForMatchAfter(qsizetype mark, const QRegularExpression &pattern, int ms = 30000);
    // The focus lines written so far ("ui: focus <key>").
    QStringList focusLines() const { return linesSince(0, QStringLiteral("ui: focus ")); }
    // Waits for a focus line after the first `seen`; gives its key.
    QString waitForFocusAfter(qsizetype seen, int ms = 10000);
    // Waits until the program tells, after `mark`, that a press of `key`
    // (xdotool's name) has settled: handled, and the focus at rest for a
    // frame of the window ("ui: key settled <key>").
    bool waitForKeySettledAfter(qsizetype mark, const QString &key, int ms = 10000);
    // The key that has the focus now (the last focus line).
    QString focus() const;
    // Waits until the last focus line names `key`.
    bool waitForFocus(const QString &key, int ms = 30000);
    // The number of whole lines written so far: a mark to read on from.
    qsizetype mark() const { return wholeLines().size(); }
    // The whole lines after `mark` that start with `prefix`.
    QStringList linesSince(qsizetype mark, const QString &prefix = QString()) const;
    // The last whole line that starts with `prefix`, or an empty text.
    QString lastLine(const QString &prefix) const;
    // The player's state lines so far ("ui: player playing"), without the
    // lines of its position.
    QStringList playerStates(qsizetype mark = 0) const;
    // The player's last state ("playing"), or an empty text.
    QString playerState() const;
    // The last position told ("ui: player at Ns") after `mark`, in seconds;
    // -1 when none.
    int positionSince(qsizetype mark) const;
    // Reads the output until `done` holds, `giveUp` holds, the program has
    // ended or `ms` have passed; gives `done`.
    bool waitUntil(const std::function<bool()> &done, int ms, const std::function<bool()> &giveUp = {});
    bool waitForLineAfter(qsizetype mark, const QString &line, int ms = 30000);
    // Waits for a location line after `mark` that is `location`.
    bool waitForLocationAfter(qsizetype mark, const QString &location, int ms = 30000);
    // The window is laid out right to left (the last language line says so).
    bool rightToLeft() const { return lastLine(QStringLiteral("ui: language ")).endsWith(QStringLiteral(" rtl")); }
    // The arrow key toward the rail and the one into the page, by the
    // writing direction.
    QString towardRail() const { return rightToLeft() ? QStringLiteral("Right") : QStringLiteral("Left"); }
    QString intoPage() const { return rightToLeft() ? QStringLiteral("Left") : QStringLiteral("Right"); }
    QString home() const { return home_->path(); }
    std::shared_ptr<Home> sharedHome() const { return home_; }
    // The X window of the program once it is on the display (empty when it
    // never came); it also gets the keyboard focus.
    QString window(int ms = 30000);
    bool waitForExit(int ms = 15000) { return process_.waitForFinished(ms); }
    QProcess &process() { return process_; }
    const QString &err() const { return err_; }

private:
    // The lines ended by a line break (the last one may still be written).
    QStringList wholeLines() const;

    std::shared_ptr<Home> home_;
    QProcess process_;
    QString err_;
};

// The tests' fake provider as a program on 127.0.0.1; its base address.
class ProviderProgram {
public:
    explicit ProviderProgram(const QStringList &args = {});
    ~ProviderProgram();
    const QString &baseUrl() const { return baseUrl_; }
    qint64 pid() const { return process_.processId(); }
    // The requests it has logged so far ("<status> <target>" lines).
    QStringList requests();

private:
    QProcess process_;
    QString out_;
    QString baseUrl_;
};

// A key pressed in the window that has the keyboard focus.
void pressKey(const QString &key);
// Text typed into the window that has the keyboard focus.
void typeText(const QString &text);
// The name the program's trace gives a key pressed with xdotool: Qt's
// portable name ("Esc" for "Escape"), "character" for one that types.
QString traceKeyName(const QString &key);
// Presses `key` until the focus reaches one of `targets` (at most `limit`
// presses), each press waiting until it has settled before the focus is
// read; gives where the focus is (empty when the last press moved nothing).
QString moveFocusTo(App &app, const QString &key, const QStringList &targets, int limit = 20);
// Presses `key` and waits for the location `location` (at most `limit`
// presses when a press may reach nothing yet).
bool pressUntilLocation(App &app, const QString &key, const QString &location, int ms = 30000);
// Escape on the player page: the first press may only hide the controls
// (the focus goes to the picture), the second leaves. True once the
// location has changed, after at most two presses.
bool escapeUntilTheLocationChanges(App &app);
// Closes the window as a window manager would; the program ends normally with 0.
void closeAndExpectACleanExit(App &app);

// A grab of the X root window after every step of a run; the run's grabs
// end up side by side on one contact sheet (made with ffmpeg's tile), each
// cut to the program's window when its place is known.
class RootGrabs {
public:
    explicit RootGrabs(QString run);
    void take(const QString &step);
    void setWindow(const QRect &window) { window_ = window; }
    // The sheet's path (empty when it could not be made).
    QString sheet() const;
    qsizetype count() const { return paths_.size(); }

private:
    QString run_;
    QStringList paths_;
    QRect window_;
    TempDir cuts_;
};

// The place of an X window on the screen, from xdotool.
QRect windowGeometry(const QString &window);

// The warnings among the program's lines: Qt's own, any library's through
// Qt's logging and the QML engine's (the program runs with
// test::kWarningMessagePattern). The fake catalog's artwork lies on a host
// that does not resolve: the images' reports are not warnings of the screens.
QStringList runWarnings(const QStringList &lines);

// The processes whose environment names `home` as HOME: the program and
// anything it started.
QList<qint64> processesOfHome(const QString &home);

// The files under `folder` whose bytes hold `text` (as UTF-8 or in its
// percent-encoded forms).
QStringList filesHolding(const QString &folder, const QString &text);

// The login of the fake provider a road types in.
struct Login {
    QString username = QStringLiteral("tester");
    QString password = QStringLiteral("plain4321");
};

// With the focus on the Xtream form's server field: the server, the user
// name and the password typed in, each field reached with Down.
void typeTheXtreamFields(App &app, const QString &server, const Login &login);
// Down to the form's footer, onto "Check and save"; true once it has the
// focus.
bool focusCheckAndSave(App &app);

// What every road has: a clip with picture and sound, the provider serving
// it as every stream of its catalog for one login, and the road's grabs.
class RoadRun {
public:
    explicit RoadRun(const QString &name, Login login = {}, const QStringList &providerArgs = {});
    ProviderProgram &provider() { return *provider_; }
    RootGrabs &grabs() { return grabs_; }
    const Login &login() const { return login_; }
    bool ready() const { return !clip_.isEmpty() && provider_ && !provider_->baseUrl().isEmpty(); }
    // Finds the program's window, cuts the grabs to it and gives it the
    // keyboard focus; false when it never came.
    bool meetWindow(App &app);
    // The Xtream login typed in from the welcome page by keys, checked,
    // saved and synced, until "/live" opens with its first row focused.
    void addXtreamLoginFromWelcome(App &app);
    // The end of every road: the window closed, a clean exit, no QML
    // warning, nothing of the run left running, the sheet made.
    void finish(App &app);

private:
    TempDir media_;
    QString clip_;
    Login login_;
    std::unique_ptr<ProviderProgram> provider_;
    RootGrabs grabs_;
};

// The rail's destinations in their order (Home, Live TV, Movies, Series,
// Search, Favorites, Playlists, Settings).
enum class Destination { home, live, movies, series, search, favorites, playlists, settings };
// Goes to a destination of the rail by keys: Left until the rail has the
// focus, Up or Down to the destination, Return; true once its location is
// shown.
bool openDestination(App &app, Destination destination);

// `key` held down until `done` holds (the long press's effect seen; at
// most `ms`), then let go: early, before the display repeats it.
void holdKeyUntil(App &app, const QString &key, const std::function<bool()> &done, int ms = 15000);

} // namespace torvel::test::e2e
