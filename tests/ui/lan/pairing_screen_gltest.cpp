// The pairing page in the application's real window over the real session
// controller and server on 127.0.0.1 (loopback candidates, a resolver that
// makes the test a phone at 192.168.1.20, a hand-moved clock) and the
// firewall gate over a fake firewall; the test is the phone, with real HTTP.
// Screenshots of each state in English, French and Arabic, wide and narrow,
// on a desktop and a television.

#include "ui/lan/pairing_screen.h"

#include "frame/async/async_completer.h"
#include "frame/json.h"
#include "frame/l10n/app_localizations.h"
#include "lan/lan_providers.h"
#include "support/fake_provider.h"
#include "support/manual_timer_clock.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/kit/qr_code.h"
#include "ui/lan/firewall_dialog.h"
#include "ui/lan/lan_session_provider.h"
#include "ui/lan/lan_texts.h"
#include "ui/support/fake_firewall.h"
#include "ui/support/focus_walk.h"
#include "ui/support/headless_chromium.h"
#include "ui/support/lan_test_phone.h"
#include "ui/support/sample_mount.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <iostream>

namespace pairing_screen_window_tests {

using namespace torvel;
using namespace std::chrono_literals;
using test::UiHarness;
using test::UiProbe;
using test::waitUntil;

using PhoneReply = test::LanPhoneReply;

LanCandidate pairingCandidate(const char *address, LanTransport transport)
{
    return test::lanTestCandidate(address, transport);
}

// One application window and one phone for a test. Declaration order matters: firewall, clock,
// language_, candidates_ and ports_ come before ui_, because options() reads them while ui_ is
// being constructed, and they are destroyed after it. phone_ comes last, since its callbacks reach
// back into the window. Those callbacks capture this, so a window has to stay where it was built.
class PairingWindow {
public:
    // With explained false the firewall explanation comes up before pairing starts. An empty
    // candidates list leads to the panel without a network, and ports is the list the server may
    // listen on: a list holding one port that is already taken leads to the no-port panel.
    // language is kept as a bare pointer for the screenshot names, so it must outlive the window;
    // the tests pass string literals.
    PairingWindow(const char *language, FormFactor formFactor = FormFactor::desktop, bool explained = true,
                  QList<LanCandidate> candidates = {pairingCandidate("127.0.0.1", LanTransport::wifi)},
                  QString location = QStringLiteral("/pairing"), QList<quint16> ports = {0})
        : language_(language), candidates_(std::move(candidates)), ports_(std::move(ports)),
          ui_(options(language, formFactor, explained, location))
    {
        ui_.settle();
    }

    test::firewall::FakeFirewall firewall;
    std::shared_ptr<test::ManualTimerClock> clock = std::make_shared<test::ManualTimerClock>();

    UiHarness &ui() { return ui_; }
    QQuickWindow *window() { return ui_.window(); }
    // Looks the page up anew on each call and gives null while no pairing screen is mounted, for
    // example after the chooser has replaced it. A test that keeps the pointer relies on the page
    // staying mounted, as it does across paused and resumed.
    PairingPage *state()
    {
        QQuickItem *screen = UiProbe(window()).item(QStringLiteral("pairing-screen"));
        return screen ? screen->findChild<PairingPage *>() : nullptr;
    }
    // Read from the container and not from the page, so a test can still ask whether the session
    // runs after the page has been left.
    std::shared_ptr<LanSessionController> controller() { return ui_.container().read(lanSessionControllerProvider()); }
    // A key that is not in the scene and an item that is there but hidden both give false. A check
    // that something is not shown therefore also passes for a misspelt key, so keep the keys in
    // step with the page.
    bool shows(const QString &key)
    {
        const UiProbe probe(window());
        const test::ProbedItem *item = probe.find(key);
        return item && item->visible;
    }
    // A kit text's content, else an item's text.
    QString textOf(const QString &key)
    {
        const UiProbe probe(window());
        const test::ProbedItem *probed = probe.find(key);
        // A missing key reads as an empty string. Visibility is not looked at, so a hidden item
        // still gives its text; pair this with shows() where that matters.
        if (!probed)
            return {};
        QQuickItem *item = probe.item(key);
        // Asking a QObject for a property it does not have gives an invalid QVariant, which is
        // what sends plain items on to the probed text. A kit text whose content is empty is still
        // valid and returns the empty string here.
        const QVariant content = item ? item->property("content") : QVariant();
        if (content.isValid())
            return content.toString();
        return probed->text.value_or(QString());
    }
    QRectF rectOf(const QString &key)
    {
        const UiProbe probe(window());
        const test::ProbedItem *item = probe.find(key);
        // A missing item gives a null rectangle at 0,0, whose edges compare like real numbers.
        // Wait for the item first, or check for emptiness as click() does, before comparing
        // positions.
        return item ? item->rect : QRectF();
    }
    QString focus() { return UiProbe(window()).focusKey(); }
    // Clicks a control once it is on screen and usable.
    void click(const QString &key)
    {
        // Three conditions, because an item can exist before it is visible and be visible before
        // it is enabled; a click on a disabled control would be lost. A time-out here is not
        // fatal, so the rectangle check below is what stops a click on an item that never came.
        EXPECT_TRUE(waitUntil([&] {
            ui_.settle();
            QQuickItem *item = UiProbe(window()).item(key);
            return shows(key) && item && item->isEnabled();
        })) << key.toStdString();
        const QRectF rect = rectOf(key);
        // A fatal assertion leaves only this method, not the test that called it. The test goes on
        // and fails again at its next wait.
        ASSERT_FALSE(rect.isEmpty()) << key.toStdString();
        // A real mouse event at the middle of the item, in window coordinates. It goes through
        // normal hit testing, so an item lying on top, such as an open dialog, would receive it
        // instead.
        QTest::mouseClick(window(), Qt::LeftButton, {}, rect.center().toPoint());
        ui_.settle();
    }
    void waitShown(const QString &key)
    {
        EXPECT_TRUE(waitUntil([&] {
            ui_.settle();
            return shows(key);
        })) << key.toStdString();
    }
    void waitWaiting()
    {
        // The controller can reach the waiting state before the page has built the code, so both
        // sides have to agree. Tests read the QR item and the address right after this and need
        // them to be there.
        EXPECT_TRUE(waitUntil([&] {
            ui_.settle();
            return controller()->state() == LanUiState::waiting && shows(QStringLiteral("pairing-qr"));
        }));
        ui_.settle();
    }
    void seconds(int n)
    {
        // Moves the hand-held clock in steps of one second, so that second-by-second timers see
        // the time pass and not a single jump. The window settles once, after the last step:
        // seconds(90) shows the page as it is at 90, with no look at the states between. No real
        // time is waited for.
        for (int i = 0; i < n; ++i)
            clock->advance(1000ms);
        ui_.settle();
    }
    void resize(int width, int height = 720)
    {
        window()->resize(width, height);
        ui_.settle();
    }

    // The phone.
    PhoneReply call(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                    const QByteArray &type = "application/json",
                    const QList<std::pair<QByteArray, QByteArray>> &headers = {})
    {
        return phone_.call(method, path, body, type, headers);
    }
    void claim() { phone_.claim(); }
    QByteArray send(const QByteArray &form)
    {
        // 202 means that the request was accepted and now waits for an answer on the TV. The
        // returned id is what requestState() asks about later; it is empty when the answer carries
        // none, and the wrong status is then reported without ending the test.
        const PhoneReply reply = call("POST", "/api/playlist", form);
        EXPECT_EQ(reply.status, 202) << reply.body.constData();
        const Json json = reply.json();
        return json.contains("id") ? QByteArray::fromStdString(json["id"].get<std::string>()) : QByteArray();
    }
    // A typed code that is not the TV's, from another phone at
    // 127.0.0.<host> (seen as 192.168.1.<host + 19>); the answer's status.
    int wrongCodeFrom(int host)
    {
        return test::lanWrongCodeFrom(*controller(), host, [this] { ui_.settle(); });
    }
    QString requestState(const QByteArray &id) { return phone_.requestState(QString::fromLatin1(id)); }

    void shot(const char *name, QStringList &shots)
    {
        // The cross-fade between the main row and the help has ended.
        EXPECT_TRUE(waitUntil([&] {
            ui_.settle();
            // An item counts as fading only strictly between 0 and 1, so a fully hidden help and a
            // fully shown main row both pass. Keys that are not in the scene are skipped, which
            // lets the same method serve the panels and the narrow layout.
            for (const char *key : {"pairing-main", "pairing-help-wide"}) {
                QQuickItem *item = UiProbe(window()).item(QString::fromLatin1(key));
                if (item && item->opacity() > 0 && item->opacity() < 1)
                    return false;
            }
            return true;
        }));
        ui_.settle();
        QTest::qWait(0);
        ui_.settle();
        // The file name holds the state and the language but not the form factor or the width.
        // Pass a name that tells them apart, as waiting-tv and waiting-narrow do, or two shots in
        // one language get the same name. The list collects the results so that a test can check
        // how many were taken.
        shots << test::saveScreenshot(
            window(), QStringLiteral("pairing-%1-%2").arg(QLatin1String(name), QLatin1String(language_)));
    }

private:
    // Runs from the constructor's initialiser list, before ui_ exists, so it may use only the
    // members declared ahead of ui_. It takes candidates_ and ports_ from the members because the
    // constructor's own parameters have been moved from by then.
    test::UiHarnessOptions options(const char *language, FormFactor formFactor, bool explained, const QString &location)
    {
        test::UiHarnessOptions o = test::inLanguage(language);
        o.formFactor = formFactor;
        o.location = location;
        // The key is written only when the explanation is to count as already read. Leaving it out
        // is what a first start looks like, and the firewall test depends on that.
        if (explained)
            o.settings[QStringLiteral("lan.firewallExplained")] = QStringLiteral("true");
        test::addLanWindowParts(o, candidates_, ports_, clock, firewall);
        return o;
    }

    const char *language_;
    QList<LanCandidate> candidates_;
    QList<quint16> ports_;
    UiHarness ui_;
    // Both callbacks run later, when the phone makes a call. The controller is fetched again each
    // time and handed over as a raw pointer, so its life rests on the container in ui_; being
    // declared after ui_, the phone is destroyed first.
    test::LanTestPhone phone_{[this] { return controller().get(); }, [this] { ui_.settle(); }};
};

// For requests that are rejected, time out or are cut off. Tests that press Add use the fake
// provider's address instead, because the TV checks a login with its server before saving it.
const QByteArray kXtreamForm =
    R"({"kind":"xtream","server":"http://tv.example.net:8080","username":"tester","password":"secret","name":"Salon"})";

TEST(PairingScreenWindow, WaitingHelpClaimRequestTimeoutAndTheBackground)
{
    // The whole test runs on one window, and each part starts from the state the one before it
    // left: waiting, help, claim, a request that times out, a rejected one and the background.
    // Moving a part also moves the clock sums that the later ones rest on.
    PairingWindow w("en");
    w.waitWaiting();
    PairingPage *state = w.state();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(w.textOf(QStringLiteral("pairing-title")), QStringLiteral("Add a playlist from your phone"));
    EXPECT_FALSE(w.shows(QStringLiteral("pairing-subtitle"))) << "1280 is wide";
    EXPECT_EQ(w.rectOf(QStringLiteral("pairing-qr")).width(), 248);
    EXPECT_TRUE(w.shows(QStringLiteral("pairing-main")));
    for (const char *button : {"pairing-type-on-tv", "pairing-help-open", "pairing-new-code"})
        EXPECT_NE(w.focus(), QString::fromLatin1(button)) << "a desktop focuses nothing first";

    // The painted code is the encoder's for the pairing address.
    auto *qr = qobject_cast<QrCode *>(UiProbe(w.window()).item(QStringLiteral("pairing-qr")));
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->text(), w.controller()->pairingUrl().value_or(QString()));
    EXPECT_EQ(qr->matrix(), qrMatrixFor(qr->text()));
    // Checks the pixels on the screen as well as the matrix, so a code that is encoded correctly
    // but painted mirrored, shifted or cropped still fails.
    const QImage grabbed = w.window()->grabWindow();
    const QRectF qrRect = w.rectOf(QStringLiteral("pairing-qr"));
    const QrMatrix &m = qr->matrix();
    int wrong = 0;
    // The grabbed image is in device pixels while item rectangles are in logical ones. On a
    // display with a ratio of 2 a window 1280 wide gives an image 2560 wide, so each point is
    // doubled before it is looked up.
    const qreal scale = grabbed.width() / qreal(w.window()->width());
    for (int y = 0; y < m.size; ++y)
        for (int x = 0; x < m.size; ++x) {
            // Samples the middle of each module, away from the blended edges between dark and
            // light. With 25 modules across 248 pixels a module is 9.92 wide, so the first centre
            // lies 4.96 in from the corner and the second at 14.88. The matrix has to fill the
            // whole item for this to hold.
            const QPointF centre =
                qrRect.topLeft() + QPointF((x + 0.5) * qrRect.width() / m.size, (y + 0.5) * qrRect.height() / m.size);
            const bool dark = qGray(grabbed.pixel((centre * scale).toPoint())) < 128;
            // Mismatches are counted and checked once after the loops, so a badly painted code
            // gives one failure with a number and not hundreds of them.
            wrong += dark != m.at(x, y);
        }
    EXPECT_EQ(wrong, 0);
    // The hand-moved clock has not been advanced yet, so the full ten minutes are still there
    // however long the window took to come up.
    EXPECT_EQ(w.textOf(QStringLiteral("pairing-countdown")), QStringLiteral("10:00"));
    EXPECT_FALSE(w.shows(QStringLiteral("pairing-network-count"))) << "one network";
    EXPECT_FALSE(w.shows(QStringLiteral("pairing-network-swap")));

    // 90 s without a phone: the help opens once in this waiting period.
    w.seconds(89);
    EXPECT_FALSE(state->help()->visible());
    w.seconds(1);
    EXPECT_TRUE(state->help()->visible());
    w.waitShown(QStringLiteral("pairing-help-back"));
    EXPECT_TRUE(waitUntil([&] {
        w.ui().settle();
        return w.focus() == QStringLiteral("pairing-help-type-on-tv");
    })) << w.focus().toStdString();
    w.click(QStringLiteral("pairing-help-back"));
    EXPECT_FALSE(state->help()->visible());
    w.click(QStringLiteral("pairing-new-code"));
    // 91 seconds is past the 90 that opened the help the first time. If the new code had started a
    // new waiting period, the help would be open again by now.
    w.seconds(91);
    EXPECT_FALSE(state->help()->visible()) << "a new code keeps the waiting period";

    // A claim hides the help and moves the focus to the main button.
    w.click(QStringLiteral("pairing-help-open"));
    // The help is opened by hand here because its automatic opening has been used up. The claim
    // below must have something to hide, or the check after it would prove nothing.
    ASSERT_TRUE(state->help()->visible());
    w.claim();
    ASSERT_TRUE(waitUntil([&] {
        w.ui().settle();
        return !state->help()->visible() && w.focus() == QStringLiteral("pairing-type-on-tv");
    }));
    w.waitShown(QStringLiteral("pairing-activity-connected"));
    {
        // The pill takes its place in the column, under the address.
        const QRectF pill = w.rectOf(QStringLiteral("pairing-activity-connected"));
        // The width guards against a pill that is present but collapsed, which the position check
        // alone would let through.
        EXPECT_GT(pill.width(), 100);
        EXPECT_GE(pill.top(), w.rectOf(QStringLiteral("pairing-address-panel")).bottom());
    }

    // A request opens the dialog; unanswered, the server's time-out closes
    // it without an answer and the line says nobody answered.
    const QByteArray id = w.send(kXtreamForm);
    w.waitShown(QStringLiteral("pairing-confirm-add"));
    EXPECT_TRUE(waitUntil([&] {
        w.ui().settle();
        return w.focus() == QStringLiteral("pairing-confirm-add");
    })) << w.focus().toStdString();
    // The login is not stored on this TV, so the button reads Add. The same button reads Update
    // when the login is already there.
    EXPECT_EQ(w.state()->approval()->dialog()->confirmLabel(), QStringLiteral("Add"));
    EXPECT_EQ(test::clippedRing(UiProbe(w.window()).item(QStringLiteral("pairing-confirm-add"))), QStringList());
    // Uses up the request's 120 seconds. The clock is then at 89 + 1 + 91 + 120 = 301 seconds
    // since the page opened, well inside the code's 600, so it is the request that runs out and
    // not the session.
    w.seconds(120);
    ASSERT_TRUE(waitUntil([&] {
        w.ui().settle();
        return state->approval()->dialog() == nullptr;
    }));
    // The phone sees the same state as after a real rejection; only the TV's own activity line
    // tells the two apart.
    EXPECT_EQ(w.requestState(id), QStringLiteral("rejected"));
    w.waitShown(QStringLiteral("pairing-activity-timedOut"));
    EXPECT_EQ(state->session()->activityText(),
              QStringLiteral("Nobody answered on the TV, so the request was rejected. Send it again from the phone."));

    // Reject from the dialog.
    const QByteArray second = w.send(kXtreamForm);
    w.waitShown(QStringLiteral("pairing-confirm-reject"));
    w.click(QStringLiteral("pairing-confirm-reject"));
    EXPECT_TRUE(waitUntil([&] { return w.requestState(second) == QStringLiteral("rejected"); }));
    w.waitShown(QStringLiteral("pairing-activity-rejected"));

    // The background closes an open dialog and stops the session; the
    // return starts a new one with a new code.
    const QByteArray third = w.send(kXtreamForm);
    w.waitShown(QStringLiteral("pairing-confirm-add"));
    // Taken before the pause, because the controller shows the new session's code once the page is
    // back.
    const QString firstCode = w.controller()->displayCode().value_or(QString());
    state->didChangeAppLifecycleState(PairingLifecycle::paused);
    // Both have to be over before the return: the dialog belongs to a request of the old session,
    // and resuming while the server still ran would not show that a new one is started.
    ASSERT_TRUE(waitUntil([&] {
        w.ui().settle();
        return state->approval()->dialog() == nullptr && !w.controller()->isRunning();
    }));
    // The page remembers that it was the background that stopped the session. That flag is what
    // makes the resume below start pairing again without a click.
    EXPECT_TRUE(state->session()->restartOnResume());
    state->didChangeAppLifecycleState(PairingLifecycle::resumed);
    w.waitWaiting();
    EXPECT_NE(w.controller()->displayCode().value_or(QString()), firstCode);
    // The line about the rejected request belonged to the old session and must not carry over.
    EXPECT_FALSE(state->session()->hasActivity()) << "a new waiting period";
}

TEST(PairingScreenWindow, DeclinedFirewallExplanationThenTryAgain)
{
    PairingWindow w("en", FormFactor::desktop, false);
    // The session does not start until the explanation is answered, so waitWaiting() would time
    // out here. Its buttons are the first thing to wait for.
    ASSERT_TRUE(waitUntil([&] {
        w.ui().settle();
        return w.shows(QStringLiteral("firewall-not-now"));
    }));
    w.click(QStringLiteral("firewall-not-now"));
    w.waitShown(QStringLiteral("pairing-not-running"));
    EXPECT_EQ(w.textOf(QStringLiteral("pairing-panel-title")), QStringLiteral("Pairing is not running"));
    EXPECT_TRUE(w.shows(QStringLiteral("pairing-panel-secondary")));
    EXPECT_NE(w.focus(), QStringLiteral("pairing-panel-primary"));
    // Trying again asks the firewall question a second time: declining does not mark the
    // explanation as read. Only after Continue does the session go on to the waiting state.
    w.click(QStringLiteral("pairing-panel-primary"));
    w.waitShown(QStringLiteral("firewall-continue"));
    w.click(QStringLiteral("firewall-continue"));
    w.waitWaiting();
}

TEST(PairingScreenWindow, ChooserReplacesThePageAndBackDoesNotComeBack)
{
    PairingWindow w("en");
    w.waitWaiting();
    w.click(QStringLiteral("pairing-type-on-tv"));
    w.waitShown(QStringLiteral("pairing-chooser-xtream"));
    EXPECT_EQ(w.focus(), QStringLiteral("pairing-chooser-xtream"));
    const QRectF xtream = w.rectOf(QStringLiteral("pairing-chooser-xtream"));
    const QRectF m3u = w.rectOf(QStringLiteral("pairing-chooser-m3u"));
    // The Xtream choice ends below the top of the M3U one, so the two are not stacked, and the
    // next check puts M3U to the right of the middle of Xtream. Together they hold for a row but
    // not for a column.
    EXPECT_GT(xtream.bottom(), m3u.top()) << "side by side in a 520 dialog";
    EXPECT_GT(m3u.left(), xtream.center().x());
    w.click(QStringLiteral("pairing-chooser-m3u"));
    ASSERT_TRUE(waitUntil([&] {
        w.ui().settle();
        return w.ui().router().location() == QStringLiteral("/playlists/add/m3u");
    }));
    EXPECT_TRUE(waitUntil([&] { return !w.controller()->isRunning(); })) << "closing the page stops the session";
    // Goes back from the form. Had the form been pushed on top of the pairing page, this would
    // land on /pairing again and start a session nobody asked for.
    w.ui().router().maybePop();
    w.ui().settle();
    EXPECT_NE(w.ui().router().location(), QStringLiteral("/pairing"));
}

// The welcome page is the way in of a TV without playlists: opened from
// there, the page's Done after a playlist came from the phone leads on to
// the playlists instead of back to the welcome page.
TEST(PairingScreenWindow, DoneAfterAPlaylistAddedFromTheWelcomePageGoesOnToThePlaylists)
{
    // Declared before the window, so the server is still there while the window is torn down. The
    // Add below only succeeds if this provider accepts the login.
    test::FakeProvider provider;
    PairingWindow w("en", FormFactor::desktop, true, {pairingCandidate("127.0.0.1", LanTransport::wifi)},
                    QStringLiteral("/welcome"));
    // Pushed over the welcome page and not opened as the first location, so that a plain step back
    // would lead to /welcome. That is the outcome the last check rules out.
    w.ui().router().pushLocation(QStringLiteral("/pairing"));
    w.waitWaiting();
    w.claim();
    // The address is pasted into the JSON as it is, which works because a plain http address with
    // a port contains nothing that needs escaping.
    const QByteArray id = w.send(R"({"kind":"xtream","server":")" + provider.baseUrl().toUtf8() +
                                 R"(","username":"tester","password":"secret"})");
    ASSERT_FALSE(id.isEmpty());
    w.waitShown(QStringLiteral("pairing-confirm-add"));
    w.click(QStringLiteral("pairing-confirm-add"));
    EXPECT_TRUE(waitUntil([&] {
        w.ui().settle();
        return w.requestState(id) == u"added";
    }));
    w.waitShown(QStringLiteral("pairing-result"));
    w.click(QStringLiteral("pairing-panel-primary"));
    EXPECT_TRUE(waitUntil([&] {
        w.ui().settle();
        return w.ui().router().location() == QStringLiteral("/playlists");
    })) << w.ui().router().location().toStdString();
}

TEST(PairingScreenWindow, NarrowAndWideArrangementsAndATelevisionsFirstFocus)
{
    // Three loopback addresses play three networks, which is what makes the network row count and
    // switch between them. With one candidate neither the count nor the swap control is shown.
    PairingWindow w("en", FormFactor::tv, true,
                    {pairingCandidate("127.0.0.1", LanTransport::wifi),
                     pairingCandidate("127.0.0.2", LanTransport::ethernet),
                     pairingCandidate("127.0.0.3", LanTransport::vpn)});
    w.waitWaiting();
    ASSERT_TRUE(waitUntil([&] {
        w.ui().settle();
        return w.focus() == QStringLiteral("pairing-type-on-tv");
    }));
    EXPECT_TRUE(w.shows(QStringLiteral("pairing-network-count")));
    // Each click moves on by one candidate, from index 0 to 1 and then to 2. click() waits for the
    // row to be usable, so the second one does not fall into a moment when the row is disabled.
    w.click(QStringLiteral("pairing-network-row"));
    w.click(QStringLiteral("pairing-network-row"));
    ASSERT_TRUE(waitUntil([&] {
        w.ui().settle();
        // The index counts from zero and the text from one, so index 2 reads as Network 3 of 3.
        // The state is checked too, since the new address must be waiting for a phone and not
        // merely chosen.
        return w.controller()->candidateIndex() == 2 && w.controller()->state() == LanUiState::waiting;
    }));
    w.ui().settle();
    // The numbers are wrapped in the invisible characters U+2066 and U+2069, which keep their
    // order inside right-to-left text. They are taken out so that the comparison is with the
    // visible words.
    EXPECT_EQ(w.textOf(QStringLiteral("pairing-network-count")).remove(QChar(0x2066)).remove(QChar(0x2069)),
              QStringLiteral("Network 3 of 3"));
}

// "Use your phone" chosen by keys on the add page (a desktop and a
// television, both mirrorings): the pairing page focuses its main button
// once the code shows (not the page itself, with no ring), and every item
// of the page is reached and left both ways.
TEST(PairingScreenWindow, OpenedByKeysTheMainButtonHasTheFocusAndEveryItemIsReachedBothWays)
{
    for (const FormFactor formFactor : {FormFactor::desktop, FormFactor::tv}) {
        for (const char *language : {"en", "fr", "ar"}) {
            SCOPED_TRACE(std::string(language) + (formFactor == FormFactor::tv ? " tv" : " desktop"));
            // A fresh window for each of the six combinations, opened on the add page so that the
            // pairing page is reached through it, as a user would.
            PairingWindow w(language, formFactor, true, {pairingCandidate("127.0.0.1", LanTransport::wifi)},
                            QStringLiteral("/playlists/add"));
            w.waitShown(QStringLiteral("add-playlist-phone"));
            // Keys and not click(): how the page was opened decides its first focus. On a desktop
            // the page that opens directly focuses none of its buttons, while here the main one
            // has to be focused.
            ASSERT_TRUE(test::openByKeys(w.ui(), QStringLiteral("add-playlist-phone")));
            w.waitWaiting();
            ASSERT_TRUE(waitUntil([&] {
                w.ui().settle();
                return w.focus() == QStringLiteral("pairing-type-on-tv");
            })) << w.focus().toStdString();
            // Saved directly and not through shot(), whose names do not tell a desktop from a
            // television.
            test::saveScreenshot(w.window(),
                                 QStringLiteral("pairing-opened-%1%2")
                                     .arg(QLatin1String(language), formFactor == FormFactor::tv ? "-tv" : ""));
            // The way back to the add page is no step of the walk.
            const test::FocusWalkResult walk = test::walkFocus(w.ui(), {.page = test::topScreen(w.ui())});
            EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.join('\n').toStdString();
            // A walk without faults says nothing about an item it did not come to, so these
            // buttons are looked for by name.
            for (const char *key : {"pairing-back", "pairing-help-open", "pairing-new-code"})
                EXPECT_TRUE(walk.reached.contains(QLatin1String(key))) << key;
        }
    }
}

TEST(PairingScreenWindow, NarrowBelow720WithTheSubtitleAndTheSmallerCode)
{
    PairingWindow w("en");
    w.waitWaiting();
    // One pixel below the switch; 720 itself is already wide. Both sides of the limit are checked
    // so that a change from less-than to less-or-equal is noticed.
    w.resize(719);
    EXPECT_TRUE(w.shows(QStringLiteral("pairing-subtitle")));
    EXPECT_EQ(w.rectOf(QStringLiteral("pairing-qr")).width(), 208);
    EXPECT_FALSE(w.shows(QStringLiteral("pairing-main")));
    EXPECT_TRUE(w.shows(QStringLiteral("pairing-waiting-narrow")));
    auto *scroll = UiProbe(w.window()).item(QStringLiteral("pairing-scroll"));
    ASSERT_NE(scroll, nullptr);
    // The narrow body is laid out in the frames after the resize.
    EXPECT_TRUE(waitUntil([&] { return scroll->property("contentHeight").toReal() > scroll->height(); }))
        << "the page scrolls: " << scroll->property("contentHeight").toReal() << " in " << scroll->height();
    // Going back has to restore the wide layout completely, so the same three items are checked
    // with the opposite outcome.
    w.resize(720);
    EXPECT_FALSE(w.shows(QStringLiteral("pairing-subtitle")));
    EXPECT_EQ(w.rectOf(QStringLiteral("pairing-qr")).width(), 248);
    EXPECT_TRUE(w.shows(QStringLiteral("pairing-main")));
}

TEST(PairingScreenWindow, ScreenshotsInEveryLanguage)
{
    QStringList shots;
    for (const char *language : {"en", "fr", "ar"}) {
        SCOPED_TRACE(language);
        PairingWindow w(language);
        // Taken before waitWaiting(), since the state is gone once the code is shown.
        w.shot("preparing", shots);
        w.waitWaiting();
        if (QByteArray(language) == "ar") {
            const QString address = w.textOf(QStringLiteral("pairing-address"));
            // U+2066 opens a left-to-right isolate. Without it an address with dots, a colon and
            // digits could be shown in a different order inside Arabic text.
            EXPECT_TRUE(address.contains(QChar(0x2066))) << "the address keeps its order";
        }
        {
            // The network's text keeps clear of its badge, on either side.
            const QRectF text = w.rectOf(QStringLiteral("pairing-network"));
            const QRectF row = w.rectOf(QStringLiteral("pairing-network-row"));
            if (QByteArray(language) == "ar")
                EXPECT_LE(text.right(), row.right() - 48);
            else
                EXPECT_GE(text.left(), row.left() + 48);
        }
        w.shot("waiting-wide", shots);
        // The 90 seconds open the help by themselves. It is closed again before the claim so that
        // the following shots start from the plain page.
        w.seconds(90);
        w.shot("help-wide", shots);
        w.click(QStringLiteral("pairing-help-back"));
        w.claim();
        w.send(kXtreamForm);
        w.waitShown(QStringLiteral("pairing-confirm-add"));
        // Every value starts at the same edge, Arabic ones and addresses
        // alike: the right one from right to left.
        for (int row = 0; row < 3; ++row) {
            QQuickItem *value = UiProbe(w.window()).item(QStringLiteral("pairing-confirm-value-%1").arg(row));
            ASSERT_NE(value, nullptr) << row;
            // This is the alignment after mirroring. A value that followed the direction of its
            // own characters would put a Latin address on the left in the Arabic dialog and fail
            // here.
            EXPECT_EQ(value->property("effectiveHorizontalAlignment").toInt(),
                      QByteArray(language) == "ar" ? int(Qt::AlignRight) : int(Qt::AlignLeft))
                << row;
        }
        {
            // The chip, the phone's line and the countdown sit at the start.
            const QRectF card = w.rectOf(QStringLiteral("pairing-confirm-title"));
            // All three are compared with the title's starting edge, right in Arabic and left
            // otherwise. One pixel of tolerance allows for rounding in the layout.
            for (const char *key : {"pairing-confirm-kind", "pairing-confirm-from", "pairing-confirm-countdown"}) {
                const QRectF r = w.rectOf(QString::fromLatin1(key));
                if (QByteArray(language) == "ar")
                    EXPECT_NEAR(r.right(), card.right(), 1) << key;
                else
                    EXPECT_NEAR(r.left(), card.left(), 1) << key;
            }
        }
        w.shot("dialog-xtream", shots);
        // Leaves 59 of the request's 120 seconds, so the dialog is still open but in its last
        // minute.
        w.seconds(61);
        w.shot("dialog-warm", shots);
        w.click(QStringLiteral("pairing-confirm-reject"));
        w.resize(700);
        w.shot("waiting-narrow", shots);
        // Opened through the page's state and not by a click, so the shot does not depend on where
        // the narrow layout has scrolled its help button.
        w.state()->help()->open();
        w.shot("help-narrow", shots);
        w.state()->help()->close();
        w.resize(1280);
        w.click(QStringLiteral("pairing-type-on-tv"));
        w.waitShown(QStringLiteral("pairing-chooser-m3u"));
        w.shot("chooser", shots);
        // -1 chooses neither form: the chooser closes and the pairing page stays, which the wait
        // for the expired panel below needs. A real choice would have left the page and stopped
        // the session.
        w.state()->approval()->chooseForm(-1);
        w.ui().settle();
        // A full code lifetime counted from here. 90 + 61 = 151 seconds have gone already, so the
        // code has certainly run out by the end of it.
        w.seconds(600);
        w.waitShown(QStringLiteral("pairing-expired"));
        w.shot("expired", shots);
    }
    // Nine shots in each of three languages. Adding or removing a shot above means changing this
    // number.
    EXPECT_EQ(shots.size(), 27);
}

// A television (its first button focused, an M3U link's dialog) and the
// panel without a network, in every language.
TEST(PairingScreenWindow, ATelevisionAnM3uLinkAndNoNetworkInEveryLanguage)
{
    QStringList shots;
    for (const char *language : {"en", "fr", "ar"}) {
        SCOPED_TRACE(language);
        {
            // Each window lives in its own block, so its server and its page are gone before the
            // next one starts.
            PairingWindow w(language, FormFactor::tv);
            w.waitWaiting();
            ASSERT_TRUE(waitUntil([&] {
                w.ui().settle();
                return w.focus() == QStringLiteral("pairing-type-on-tv");
            })) << w.focus().toStdString();
            w.shot("waiting-tv", shots);
            w.claim();
            w.send(R"({"kind":"m3u","m3u":"http://tv.example.net/list.m3u","name":"Cuisine"})");
            w.waitShown(QStringLiteral("pairing-confirm-add"));
            ASSERT_NE(w.state()->approval()->dialog(), nullptr);
            EXPECT_EQ(w.state()->approval()->dialog()->name(), QStringLiteral("Cuisine"));
            EXPECT_FALSE(w.shows(QStringLiteral("pairing-confirm-duplicate")));
            EXPECT_TRUE(waitUntil([&] {
                w.ui().settle();
                return w.focus() == QStringLiteral("pairing-confirm-add");
            })) << w.focus().toStdString();
            w.shot("dialog-m3u-tv", shots);
            w.click(QStringLiteral("pairing-confirm-reject"));
            // Closing the dialog must give the focus back to the page's main button. On a
            // television a lost focus would leave the remote control with nothing to act on.
            ASSERT_TRUE(waitUntil([&] {
                w.ui().settle();
                return w.state()->approval()->dialog() == nullptr && w.focus() == QStringLiteral("pairing-type-on-tv");
            })) << w.focus().toStdString();
        }
        {
            PairingWindow w(language, FormFactor::desktop, true, {});
            w.waitShown(QStringLiteral("pairing-no-network"));
            EXPECT_TRUE(w.shows(QStringLiteral("pairing-panel-secondary"))) << "typing on the TV, and trying again";
            w.shot("no-network", shots);
        }
    }
    EXPECT_EQ(shots.size(), 9);
}

// The panels after too many wrong codes and without a free port, an M3U
// file's dialog, and the backup requests, which this page only rejects, in
// every language.
TEST(PairingScreenWindow, ClosedNoPortAFileAndBackupRequestsInEveryLanguage)
{
    // An encrypted backup from the backup tests' data. The path is joined at compile time, since
    // the macro is a string literal next to another one.
    QFile backupFile(QStringLiteral(TORVEL_TESTS_DIR "/backup/data/encrypted.json"));
    ASSERT_TRUE(backupFile.open(QIODevice::ReadOnly));
    const QByteArray backup = backupFile.readAll();
    // Header values cannot carry accents reliably, so the text travels as UTF-8 in URL-safe base64
    // without padding. For example été is five bytes and becomes w6l0w6k, where ordinary base64
    // would add one equals sign.
    const auto headerText = [](const QString &text) {
        return text.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    QStringList shots;
    for (const char *language : {"en", "fr", "ar"}) {
        SCOPED_TRACE(language);
        const AppLocalizations &l10n = appLocalizationsFor(*parseEnum<AppLanguage>(QString::fromLatin1(language)));
        const bool english = QByteArray(language) == "en";
        {
            // Six phones, five wrong codes each: the thirtieth closes it.
            PairingWindow w(language);
            w.waitWaiting();
            // Integer division gives each phone five tries: attempts 0 to 4 come from host 2, 5 to
            // 9 from host 3 and 25 to 29 from host 7. More than five from one phone would meet
            // that phone's own block first. The first 29 answers are 401, and the thirtieth is 410
            // because the session has closed.
            for (int attempt = 0; attempt < 30; ++attempt)
                EXPECT_EQ(w.wrongCodeFrom(2 + attempt / 5), attempt < 29 ? 401 : 410) << attempt;
            w.waitShown(QStringLiteral("pairing-closed"));
            EXPECT_EQ(w.textOf(QStringLiteral("pairing-panel-title")), lanText(l10n, LanText::closedTitle));
            EXPECT_EQ(w.textOf(QStringLiteral("pairing-panel-message")), lanText(l10n, LanText::closedText));
            // The comparisons above take the expected text from the same tables as the page, so
            // they find a wrong key but not a wrong table. One literal in English pins the wording
            // itself.
            if (english) {
                EXPECT_EQ(w.textOf(QStringLiteral("pairing-panel-title")), QStringLiteral("Too many wrong codes"));
            }
            EXPECT_TRUE(w.shows(QStringLiteral("pairing-panel-primary")));
            EXPECT_FALSE(w.shows(QStringLiteral("pairing-panel-secondary")));
            w.shot("closed", shots);
            // The block ends with the session it belonged to: the button starts a new one, which
            // waits for a phone again.
            w.click(QStringLiteral("pairing-panel-primary"));
            w.waitWaiting();
        }
        {
            QTcpServer taken;
            // Port 0 lets the system pick a free port, and the socket holds it for the rest of the
            // block. The window is given that port as its only choice, so its server has nowhere
            // to listen.
            ASSERT_TRUE(taken.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
            PairingWindow w(language, FormFactor::desktop, true, {pairingCandidate("127.0.0.1", LanTransport::wifi)},
                            QStringLiteral("/pairing"), {taken.serverPort()});
            w.waitShown(QStringLiteral("pairing-no-port"));
            EXPECT_EQ(w.textOf(QStringLiteral("pairing-panel-title")), lanText(l10n, LanText::noPortTitle));
            EXPECT_EQ(w.textOf(QStringLiteral("pairing-panel-message")), lanText(l10n, LanText::noPortText));
            EXPECT_TRUE(w.shows(QStringLiteral("pairing-panel-primary")));
            w.shot("no-port", shots);
        }
        {
            PairingWindow w(language);
            w.waitWaiting();
            w.claim();
            // A file is sent as the raw body, with no form around it, so its name has to go in a
            // header. The accents in the name check that the TV decodes it.
            const PhoneReply sent =
                w.call("POST", "/api/playlist/file", "#EXTM3U\n#EXTINF:-1,Une\nhttp://a/1\n",
                       "application/octet-stream", {{"x-playlist-name", headerText(QStringLiteral("Cuisine été"))}});
            EXPECT_EQ(sent.status, 202) << sent.body.constData();
            w.waitShown(QStringLiteral("pairing-confirm-add"));
            ASSERT_NE(w.state()->approval()->dialog(), nullptr);
            EXPECT_EQ(w.state()->approval()->dialog()->name(), QStringLiteral("Cuisine été"));
            EXPECT_EQ(w.state()->approval()->dialog()->confirmLabel(), lanText(l10n, LanText::add));
            EXPECT_FALSE(w.shows(QStringLiteral("pairing-confirm-note")));
            w.shot("dialog-m3u-file", shots);
            w.click(QStringLiteral("pairing-confirm-reject"));
        }
        {
            // An export and an import: only "Reject", with the way to
            // Backup and restore.
            PairingWindow w(language, FormFactor::desktop, true, {pairingCandidate("127.0.0.1", LanTransport::wifi)},
                            QStringLiteral("/pairing?mode=backup"));
            w.waitWaiting();
            // Only the address carries the mode; nothing is clicked to switch it.
            EXPECT_EQ(w.textOf(QStringLiteral("pairing-title")), lanText(l10n, LanText::titleBackup))
                << "the page opens in the mode its address asks for";
            w.claim();
            // One backup request and the two texts its dialog must show. The fields are filled by
            // position in the table below, so their order here has to match it.
            struct BackupCase {
                const char *name;
                QByteArray path, body, type;
                QList<std::pair<QByteArray, QByteArray>> headers;
                LanText title, note;
            };
            // The export has a JSON body with room for its password. The import's body is the
            // backup file itself, so its password goes in a header, encoded like the playlist name
            // above.
            const BackupCase cases[] = {
                {"dialog-export",
                 "/api/backup/export",
                 R"({"password":"secret-1"})",
                 "application/json",
                 {},
                 LanText::confirmTitleExport,
                 LanText::exportNote},
                {"dialog-import",
                 "/api/backup/import",
                 backup,
                 "application/octet-stream",
                 {{"x-backup-password", headerText(QStringLiteral("correct horse"))}},
                 LanText::confirmTitleImport,
                 LanText::importNote},
            };
            // Both requests use the one claim made above. The second may only be sent once the
            // first has been answered, which is why the loop ends by waiting for the dialog to
            // close.
            for (const BackupCase &c : cases) {
                SCOPED_TRACE(c.name);
                const PhoneReply sent = w.call("POST", c.path, c.body, c.type, c.headers);
                EXPECT_EQ(sent.status, 202) << sent.body.constData();
                w.waitShown(QStringLiteral("pairing-confirm-reject"));
                EXPECT_EQ(w.textOf(QStringLiteral("pairing-confirm-title")), lanText(l10n, c.title));
                EXPECT_EQ(w.textOf(QStringLiteral("pairing-confirm-note")), lanText(l10n, c.note));
                if (english) {
                    EXPECT_TRUE(w.textOf(QStringLiteral("pairing-confirm-note")).contains(u"Backup and restore"));
                }
                EXPECT_FALSE(w.shows(QStringLiteral("pairing-confirm-add")));
                // Without an Add button the focus has to fall on Reject, the one answer this page
                // offers.
                EXPECT_TRUE(waitUntil([&] {
                    w.ui().settle();
                    return w.focus() == QStringLiteral("pairing-confirm-reject");
                })) << w.focus().toStdString();
                w.shot(c.name, shots);
                w.click(QStringLiteral("pairing-confirm-reject"));
                ASSERT_TRUE(waitUntil([&] {
                    w.ui().settle();
                    return w.state()->approval()->dialog() == nullptr;
                }));
            }
        }
    }
    // Five shots in each of three languages: closed, no port, the file's dialog, the export and
    // the import.
    EXPECT_EQ(shots.size(), 15);
}

// Fills the page's Xtream form with a login and sends it.
void sendPhoneLogin(test::HeadlessChromium &browser)
{
    // Assigning value from a script fires no input event, so this works because the page reads its
    // fields when Send is clicked. The tab is not chosen here; the caller has to leave the page on
    // the Xtream form.
    browser.evaluate(QStringLiteral("document.getElementById('f-server').value = 'http://tv.example.net:8080';"
                                    "document.getElementById('f-username').value = 'tester';"
                                    "document.getElementById('f-password').value = 'secret';"
                                    "document.getElementById('send').click()"));
}

// The phone's page in headless Chromium against the running server: the
// QR address claims, an invalid form shows its field issues, a login sent
// reaches the TV's dialog and its rejection reaches the phone, an M3U file
// with a name outside ASCII is added on the TV and the phone shows it added.
TEST(PhonePage, QrClaimFormIssuesRejectionAndAFileAddedInEveryLanguage)
{
    // A missing browser fails the test and does not skip it, so a machine without it cannot pass
    // by accident.
    ASSERT_FALSE(test::HeadlessChromium::program().isEmpty()) << "chromium is one of the packages";
    test::TempDir dir;
    const QString listPath = dir.file(QStringLiteral("liste.m3u"));
    {
        // The inner block closes the file, which writes out its buffer before the browser reads
        // it.
        QFile list(listPath);
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("#EXTM3U\n#EXTINF:-1 group-title=\"News\",One\nhttp://127.0.0.1:9/one.ts\n");
    }
    const QString name = QStringLiteral("Salon télé ☕");
    for (const char *language : {"en", "fr", "ar"}) {
        SCOPED_TRACE(language);
        const QString lang = QString::fromLatin1(language);
        PairingWindow w(language);
        w.waitWaiting();
        test::HeadlessChromium browser(lang);
        ASSERT_TRUE(browser.started());
        // The same address as in the QR code. Opening it claims the session without typing a code,
        // so the page goes straight to its form.
        browser.open(w.controller()->pairingUrl().value_or(QString()));
        ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.view === 'form'")));
        EXPECT_EQ(browser.text(QStringLiteral("document.documentElement.dir")),
                  lang == u"ar" ? QStringLiteral("rtl") : QStringLiteral("ltr"));
        EXPECT_EQ(browser.text(QStringLiteral("document.documentElement.lang")), lang);
        EXPECT_EQ(browser.text(QStringLiteral("location.search")), QString()) << "the token leaves the address";
        w.waitShown(QStringLiteral("pairing-activity-connected"));
        browser.screenshot(QStringLiteral("phone-page-form-") + lang);

        // An empty login: the server's field issues under their fields.
        browser.evaluate(QStringLiteral("document.getElementById('send').click()"));
        ASSERT_TRUE(browser.waitFor(QStringLiteral("!document.getElementById('e-server').hidden")));
        EXPECT_FALSE(browser.text(QStringLiteral("document.getElementById('e-server').textContent")).isEmpty());
        EXPECT_EQ(browser.text(QStringLiteral("document.getElementById('f-server').getAttribute('aria-invalid')")),
                  QStringLiteral("true"));
        browser.screenshot(QStringLiteral("phone-page-invalid-") + lang);

        // A login: the TV's dialog, rejected there, rejected on the phone.
        sendPhoneLogin(browser);
        ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.state === 'waiting_tv'")));
        w.waitShown(QStringLiteral("pairing-confirm-reject"));
        w.click(QStringLiteral("pairing-confirm-reject"));
        ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.state === 'rejected'")));
        // The script returns a word for shown and an empty string for hidden, which lets a text
        // result answer a yes-or-no question.
        EXPECT_FALSE(browser.text(QStringLiteral("document.getElementById('again').hidden ? '' : 'shown'")).isEmpty());

        // A file with a name outside ASCII, added on the TV.
        browser.evaluate(QStringLiteral("document.getElementById('again').click();"
                                        "document.getElementById('tab-file').click()"));
        // Browsers do not let a page's script put a path into a file input, so the file is set
        // through the browser's control channel, unlike the other fields.
        browser.setFile(QStringLiteral("#f-file"), listPath);
        // The name is placed inside a single-quoted JavaScript string without escaping, so it must
        // not contain a quote, a backslash or a line break.
        browser.evaluate(QStringLiteral("document.getElementById('f-name').value = '%1';"
                                        "document.getElementById('send').click()")
                             .arg(name));
        ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.state === 'waiting_tv'")));
        w.waitShown(QStringLiteral("pairing-confirm-add"));
        EXPECT_EQ(w.state()->approval()->dialog()->name(), name);
        w.click(QStringLiteral("pairing-confirm-add"));
        ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.state === 'added'")));
        browser.screenshot(QStringLiteral("phone-page-added-") + lang);
        w.waitShown(QStringLiteral("pairing-result"));
        // Fatal, because the next line reads through the optional.
        ASSERT_TRUE(w.state()->session()->resultSummary().has_value());
        EXPECT_EQ(w.state()->session()->resultSummary()->name.value_or(QString()), name);
        QStringList shots;
        w.shot("result-added", shots);
    }
}

// An Xtream login sent from the phone against the fake provider: "Add" on
// the TV checks and saves it, both sides show the account's expiry date;
// the same login sent again in a new session reads "Update" with the
// duplicate box and ends as "Login updated".
TEST(PhonePage, AnXtreamLoginAddedWithItsExpiryThenUpdatedInEveryLanguage)
{
    ASSERT_FALSE(test::HeadlessChromium::program().isEmpty()) << "chromium is one of the packages";
    test::FakeProvider::Options accounts;
    // 2031-01-01 12:00 UTC, as panels send it: seconds as text.
    accounts.expDate = 1925035200;
    // One provider serves all three languages, while each language has its own window. The saved
    // login does not carry over, which is why the first dialog of each round must show no
    // duplicate.
    test::FakeProvider provider(accounts);
    const QString expiry = QStringLiteral("2031-01-01");
    struct Expected {
        const char *language;
        QString added;
        QString updated;
        QString phoneUpdated;
    };
    const std::vector<Expected> expected{
        {"en", QStringLiteral("Playlist added"), QStringLiteral("Login updated"),
         QStringLiteral("Login updated on the TV")},
        {"fr", QStringLiteral("Playlist ajoutée"), QStringLiteral("Identifiants mis à jour"),
         QStringLiteral("Identifiants mis à jour sur la TV")},
        {"ar", QStringLiteral("تمت إضافة قائمة التشغيل"), QStringLiteral("تم تحديث بيانات الدخول"),
         QStringLiteral("تم تحديث بيانات الدخول على التلفزيون")},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.language);
        const QString lang = QString::fromLatin1(e.language);
        PairingWindow w(e.language);
        w.waitWaiting();
        test::HeadlessChromium browser(lang);
        ASSERT_TRUE(browser.started());
        QStringList shots;
        // Used for both sessions. The address is read when it is called, so the second call opens
        // the new session's address and claims again. A failed assertion leaves only the lambda,
        // so the checks after each call are what would fail next.
        const auto sendLogin = [&] {
            browser.open(w.controller()->pairingUrl().value_or(QString()));
            ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.view === 'form'")));
            browser.evaluate(QStringLiteral("document.getElementById('tab-xtream').click();"
                                            "document.getElementById('f-server').value = '%1';"
                                            "document.getElementById('f-username').value = 'tester';"
                                            "document.getElementById('f-password').value = 'secret';"
                                            "document.getElementById('f-name').value = 'Salon';"
                                            "document.getElementById('send').click()")
                                 .arg(provider.baseUrl()));
            ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.state === 'waiting_tv'")));
            w.waitShown(QStringLiteral("pairing-confirm-add"));
        };
        // The expiry chip under the result.
        const auto panelDetail = [&] {
            // A plain expectation, because a fatal one returns without a value and cannot be used
            // in a function that returns something.
            EXPECT_TRUE(w.shows(QStringLiteral("pairing-panel-detail")));
            return w.state()->session()->panel().detail.remove(QChar(0x2066)).remove(QChar(0x2069));
        };
        const QString phoneExpiry = QStringLiteral("document.getElementById('status-expires').hidden ? '' : "
                                                   "document.getElementById('status-expires').textContent");

        // Added: the TV checked the login with the provider.
        sendLogin();
        EXPECT_FALSE(w.shows(QStringLiteral("pairing-confirm-duplicate")));
        // Read right before the click, so that only requests caused by Add raise it. An unchanged
        // count would mean that the login was saved without asking the provider.
        const int loginsBefore = provider.apiRequestCount(QString());
        w.click(QStringLiteral("pairing-confirm-add"));
        ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.state === 'added'")));
        EXPECT_GT(provider.apiRequestCount(QString()), loginsBefore) << "the TV checks the login first";
        EXPECT_TRUE(browser.text(phoneExpiry).contains(expiry)) << browser.text(phoneExpiry).toStdString();
        browser.screenshot(QStringLiteral("phone-page-added-xtream-") + lang);
        w.waitShown(QStringLiteral("pairing-result"));
        EXPECT_EQ(w.textOf(QStringLiteral("pairing-panel-title")), e.added);
        EXPECT_TRUE(panelDetail().contains(expiry)) << panelDetail().toStdString();
        w.shot("result-added-xtream", shots);

        // Done leaves the page; a new session gets the same login again.
        w.click(QStringLiteral("pairing-panel-primary"));
        // The page has to be really left, since a page still open would keep its finished result
        // and no new session would start.
        ASSERT_TRUE(waitUntil([&] {
            w.ui().settle();
            return w.ui().router().location() != QStringLiteral("/pairing");
        }));
        w.ui().router().pushLocation(QStringLiteral("/pairing"));
        w.waitWaiting();
        sendLogin();
        ASSERT_NE(w.state()->approval()->dialog(), nullptr);
        // The label is compared in one language; the duplicate box below is checked in all three.
        if (lang == u"en") {
            EXPECT_EQ(w.state()->approval()->dialog()->confirmLabel(), QStringLiteral("Update"));
        }
        EXPECT_TRUE(w.shows(QStringLiteral("pairing-confirm-duplicate")));
        EXPECT_FALSE(browser.text(QStringLiteral("document.getElementById('status-duplicate').hidden ? '' : 'shown'"))
                         .isEmpty());
        browser.screenshot(QStringLiteral("phone-page-duplicate-") + lang);
        w.shot("dialog-update", shots);
        w.click(QStringLiteral("pairing-confirm-add"));
        ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.state === 'added'")));
        EXPECT_EQ(browser.text(QStringLiteral("document.getElementById('status-title').textContent")), e.phoneUpdated);
        EXPECT_TRUE(browser.text(phoneExpiry).contains(expiry));
        browser.screenshot(QStringLiteral("phone-page-updated-") + lang);
        w.waitShown(QStringLiteral("pairing-result"));
        EXPECT_EQ(w.textOf(QStringLiteral("pairing-panel-title")), e.updated);
        EXPECT_TRUE(panelDetail().contains(expiry));
        w.shot("result-updated", shots);
        // The list belongs to one language, so this is three shots a round and not nine in total.
        EXPECT_EQ(shots.size(), 3);
    }
}

// Without the token the page asks for the code: a wrong one shows the
// error, the right one typed with a hyphen claims.
TEST(PhonePage, TypedCodeWithAHyphen)
{
    PairingWindow w("en");
    w.waitWaiting();
    test::HeadlessChromium browser(QStringLiteral("en"));
    ASSERT_TRUE(browser.started());
    // The bare host and port, without the token that the QR address carries. This is what somebody
    // types by hand, and the page answers with its code field.
    browser.open(QStringLiteral("http://") + w.controller()->hostPort().value_or(QString()) + u'/');
    ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.view === 'code'")));
    browser.screenshot(QStringLiteral("phone-page-code-en"));
    browser.evaluate(QStringLiteral("document.getElementById('code-input').value = '1';"
                                    "document.getElementById('code-submit').click()"));
    ASSERT_TRUE(browser.waitFor(QStringLiteral("!document.getElementById('code-error').hidden")));
    // The TV shows the code in groups with a space between them; a code shown as 123 456 is typed
    // as 123-456. The separator must not count as part of the code.
    const QString typed = w.controller()->displayCode().value_or(QString()).replace(u' ', u'-');
    browser.evaluate(QStringLiteral("document.getElementById('code-input').value = '%1';"
                                    "document.getElementById('code-submit').click()")
                         .arg(typed));
    ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.view === 'form'")));
    w.waitShown(QStringLiteral("pairing-activity-connected"));
}

// Five wrong codes block the phone: from the next try on, the page says so
// on every try while the block stands, the right code included, however
// many tries the phone made.
TEST(PhonePage, AfterFiveWrongCodesEveryTrySaysThePhoneIsBlockedInEveryLanguage)
{
    ASSERT_FALSE(test::HeadlessChromium::program().isEmpty()) << "chromium is one of the packages";
    struct Expected {
        const char *language;
        QString wrong;
        QString blocked;
    };
    const std::vector<Expected> expected{
        {"en", QStringLiteral("That code is not right. Check the TV and type it again."),
         QStringLiteral("Too many wrong codes from this phone. Try again in 10 minutes.")},
        {"fr", QStringLiteral("Ce code n’est pas le bon. Vérifiez la TV et saisissez-le à nouveau."),
         QStringLiteral("Trop de codes erronés depuis ce téléphone. Réessayez dans 10 minutes.")},
        {"ar", QStringLiteral("هذا الرمز غير صحيح. تحقق من التلفزيون واكتبه مجددًا."),
         QStringLiteral("رموز خاطئة كثيرة جدًا من هذا الهاتف. حاول مجددًا بعد 10 دقائق.")}};
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.language);
        const QString lang = QString::fromLatin1(e.language);
        PairingWindow w(e.language);
        w.waitWaiting();
        test::HeadlessChromium browser(lang);
        ASSERT_TRUE(browser.started());
        browser.open(QStringLiteral("http://") + w.controller()->hostPort().value_or(QString()) + u'/');
        ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.view === 'code'")));
        const QString right = w.controller()->displayCode().value_or(QString()).remove(u' ');
        ASSERT_EQ(right.size(), 6);
        // The next number after the right code, wrapped and padded back to six digits, so it
        // differs from the right one but has the same form. 004211 gives 004212, and 999999 gives
        // 000000. Without the padding a code with leading zeros would come out too short.
        const QString wrong = QStringLiteral("%1").arg((right.toInt() + 1) % 1000000, 6, 10, QLatin1Char('0'));
        ASSERT_EQ(wrong.size(), 6);
        // The line under the field once the TV answered.
        const auto tryCode = [&](const QString &code) {
            // Empties the line first. The wait below looks for any text there, so the message of
            // the try before would otherwise be taken for the new answer.
            browser.evaluate(QStringLiteral("document.getElementById('code-error').textContent = '';"
                                            "document.getElementById('code-input').value = '%1';"
                                            "document.getElementById('code-submit').click()")
                                 .arg(code));
            // The view is checked as well: a code that was accepted would move the page to its
            // form, and this wait would fail instead of reading an old line.
            EXPECT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.view === 'code' && "
                                                       "document.getElementById('code-error').textContent !== ''")));
            return browser.text(QStringLiteral("document.getElementById('code-error').textContent"));
        };
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(tryCode(wrong).toStdString(), e.wrong.toStdString()) << i;
        // The right code comes between wrong ones. It shows that the block is decided before the
        // code is looked at, and the wrong one after it that the right code did not lift the
        // block.
        for (const QString &code : {wrong, wrong, right, wrong})
            EXPECT_EQ(tryCode(code).toStdString(), e.blocked.toStdString()) << code.toStdString();
        browser.screenshot(QStringLiteral("phone-page-blocked-") + lang);
        EXPECT_FALSE(w.shows(QStringLiteral("pairing-activity-connected")));
    }
}

// The page's countdown text, direction isolates removed.
QString phoneCountdown(test::HeadlessChromium &browser)
{
    return browser.text(QStringLiteral("document.getElementById('countdown').textContent"))
        .remove(QChar(0x2066))
        .remove(QChar(0x2069));
}

// The page's own clock (performance.now) moved by hand from the test.
void shiftPhoneClock(test::HeadlessChromium &browser, int seconds)
{
    // The first call wraps performance.now and later ones only add to the shift, so the shifts sum
    // up: 600 and then 60 make 660,000 ms. Timers still run in real time; only what the page reads
    // from this clock jumps. Loading the page again brings the real clock back.
    browser.evaluate(QStringLiteral("if (!window.__shiftMs) {"
                                    "  window.__shiftMs = 0;"
                                    "  var realNow = performance.now.bind(performance);"
                                    "  performance.now = function () { return realNow() + window.__shiftMs; };"
                                    "}"
                                    "window.__shiftMs += %1;")
                         .arg(qint64(seconds) * 1000));
}

// The phone waits on the TV's answer when the code runs out on the TV: its
// next status poll reads 410 and the page shows that the session ended,
// while its own countdown still had time (the TV's clock went on by hand).
// The TV's server answers a moment longer, then goes; the page stays ended.
TEST(PhonePage, ASessionThatExpiresOnTheTvShowsTheEndedStateInEveryLanguage)
{
    ASSERT_FALSE(test::HeadlessChromium::program().isEmpty()) << "chromium is one of the packages";
    struct Expected {
        const char *language;
        QString title;
    };
    const std::vector<Expected> expected{{"en", QStringLiteral("This session has ended")},
                                         {"fr", QStringLiteral("Cette session est terminée")},
                                         {"ar", QStringLiteral("انتهت هذه الجلسة")}};
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.language);
        const QString lang = QString::fromLatin1(e.language);
        PairingWindow w(e.language);
        w.waitWaiting();
        // 100 s of the code left: the request's 120 s on the TV outlast it.
        w.seconds(500);
        test::HeadlessChromium browser(lang);
        ASSERT_TRUE(browser.started());
        browser.open(w.controller()->pairingUrl().value_or(QString()));
        ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.view === 'form'")));
        // The browser's clock runs in real time, so a second may pass between loading the page and
        // reading it. Both 1:40 and 1:39 are right.
        EXPECT_TRUE(phoneCountdown(browser).contains(QStringLiteral("1:40")) ||
                    phoneCountdown(browser).contains(QStringLiteral("1:39")))
            << phoneCountdown(browser).toStdString();
        sendPhoneLogin(browser);
        ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.state === 'waiting_tv'")));
        w.waitShown(QStringLiteral("pairing-confirm-add"));

        // One second past the 100 that were left, but short of the request's 120. The dialog
        // therefore closes because the session expired, and the phone must not be told that it was
        // rejected.
        w.seconds(101);
        w.waitShown(QStringLiteral("pairing-expired"));
        EXPECT_EQ(w.state()->approval()->dialog(), nullptr) << "the expired request closes the dialog";
        ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.view === 'ended'")));
        EXPECT_EQ(browser.text(QStringLiteral("document.getElementById('ended-title').textContent")), e.title);
        EXPECT_FALSE(phoneCountdown(browser).contains(QStringLiteral("0:00")))
            << "the server's answer ended it, not the page's countdown: " << phoneCountdown(browser).toStdString();
        EXPECT_EQ(browser.text(QStringLiteral("document.getElementById('countdown').hidden ? 'hidden' : ''")),
                  QStringLiteral("hidden"));
        EXPECT_EQ(browser.text(QStringLiteral("document.documentElement.dir")),
                  lang == u"ar" ? QStringLiteral("rtl") : QStringLiteral("ltr"));
        browser.screenshot(QStringLiteral("phone-page-ended-") + lang);
        QStringList shots;
        w.shot("expired-after-phone", shots);

        // The server goes after its moment; nothing brings the page back.
        w.seconds(int(LanSessionController::kEndedAnswerMs / 1000));
        EXPECT_FALSE(w.controller()->isRunning());
        EXPECT_EQ(browser.text(QStringLiteral("document.body.dataset.view")), QStringLiteral("ended"));
    }
}

// The TV goes away while the phone waits (its page was left): refused polls
// keep the page waiting while its countdown runs, and show the end once the
// countdown is over. A TV that comes back on the same port with a new
// session answers the old session id with 401: that ends the page at once.
TEST(PhonePage, ATvThatWentAwayEndsThePageAfterItsCountdownOrWithANewSession)
{
    ASSERT_FALSE(test::HeadlessChromium::program().isEmpty()) << "chromium is one of the packages";
    quint16 port = 0;
    {
        // Finds a free port by opening one and letting it go at the end of the block. The window
        // gets it as its only choice, so a session started after the pause comes back on the same
        // port and the phone's old address reaches it.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
        port = probe.serverPort();
    }
    PairingWindow w("en", FormFactor::desktop, true, {pairingCandidate("127.0.0.1", LanTransport::wifi)},
                    QStringLiteral("/pairing"), {port});
    w.waitWaiting();
    ASSERT_TRUE(w.controller()->hostPort().value_or(QString()).endsWith(u':' + QString::number(port)));
    // Kept for the whole test. Pausing and resuming stop and start the session, but the page
    // itself stays mounted.
    PairingPage *state = w.state();
    ASSERT_NE(state, nullptr);
    test::HeadlessChromium browser(QStringLiteral("en"));
    ASSERT_TRUE(browser.started());
    const auto sendLogin = [&] {
        browser.open(w.controller()->pairingUrl().value_or(QString()));
        ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.view === 'form'")));
        sendPhoneLogin(browser);
        ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.state === 'waiting_tv'")));
        w.waitShown(QStringLiteral("pairing-confirm-add"));
    };

    // Gone: the page keeps waiting through refused polls until its own
    // countdown is over.
    sendLogin();
    state->didChangeAppLifecycleState(PairingLifecycle::paused);
    ASSERT_TRUE(waitUntil([&] {
        w.ui().settle();
        return !w.controller()->isRunning();
    }));
    // Installed after the server has stopped, so each call counted is made with the TV gone. Two
    // of them show that the page goes on polling after a refusal and does not take the first one
    // for the end.
    browser.evaluate(QStringLiteral("window.__polls = 0; var realFetch = window.fetch;"
                                    "window.fetch = function () { window.__polls++;"
                                    "  return realFetch.apply(window, arguments); };"));
    ASSERT_TRUE(browser.waitFor(QStringLiteral("window.__polls >= 2")));
    EXPECT_EQ(browser.text(QStringLiteral("document.body.dataset.view")), QStringLiteral("status"));
    // 600 seconds is the code's whole life, so the countdown is over whatever was left of it.
    shiftPhoneClock(browser, 600);
    ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.view === 'ended'")));
    browser.screenshot(QStringLiteral("phone-page-ended-tv-gone-en"));

    // Back with a new session on the same port: the old id is refused.
    state->didChangeAppLifecycleState(PairingLifecycle::resumed);
    w.waitWaiting();
    ASSERT_TRUE(w.controller()->hostPort().value_or(QString()).endsWith(u':' + QString::number(port)));
    // Opening the new address loads the page afresh, so the shifted clock and the counting fetch
    // from the first half are gone. The last check needs that, since it looks at how much time the
    // countdown still has.
    sendLogin();
    state->didChangeAppLifecycleState(PairingLifecycle::paused);
    ASSERT_TRUE(waitUntil([&] {
        w.ui().settle();
        return !w.controller()->isRunning();
    }));
    // Resumed at once, while the phone's countdown still has most of its time. The ended view
    // below can then only come from the new session's answer to the old id.
    state->didChangeAppLifecycleState(PairingLifecycle::resumed);
    w.waitWaiting();
    ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.view === 'ended'")));
    EXPECT_FALSE(phoneCountdown(browser).contains(QStringLiteral("0:00"))) << phoneCountdown(browser).toStdString();
}

} // namespace pairing_screen_window_tests
