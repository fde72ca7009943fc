// The road of a playlist sent from a phone, on the real program in a fresh
// home: from the welcome page to the pairing page, whose QR code a phone
// (headless Chromium beside the program, the program's pairing page kept on
// 127.0.0.1) reads off the screen; the phone sends the fake provider's
// Xtream login, the television approves it in its dialog by keys, and the
// playlist's row comes into the playlists tab and its channels into Live TV.

#include "host/e2e_road_kit.h"
#include "support/build_folder.h"
#include "support/desktop_tools.h"
#include "support/temp_dir.h"
#include "ui/support/headless_chromium.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using namespace torvel::test::e2e;
using torvel::test::HeadlessChromium;

// The programs started while it lives keep their pairing page on
// 127.0.0.1, for a phone on this machine.
class LoopbackPairing {
public:
    LoopbackPairing() { qputenv("TORVEL_LAN_LOOPBACK", "1"); }
    ~LoopbackPairing() { qunsetenv("TORVEL_LAN_LOOPBACK"); }
    LoopbackPairing(const LoopbackPairing &) = delete;
    LoopbackPairing &operator=(const LoopbackPairing &) = delete;
};

// What a phone's camera reads off the screen: the screen grabbed and its QR
// code decoded, again until one is found (the page may still be drawing
// it). Gives the code's text, or an empty text.
QString scanTheScreensQrCode(App &app)
{
    torvel::test::TempDir dir;
    const QString shot = dir.file(QStringLiteral("screen.png"));
    const QString grabber = torvel::test::buildFolder() + QStringLiteral("/tests/torvel_x_grab");
    QString text;
    (void)app.waitUntil(
        [&] {
            QString out;
            if (torvel::test::runTool(grabber, {shot}) != 0 ||
                torvel::test::runTool(QStringLiteral("zbarimg"),
                                      {QStringLiteral("--quiet"), QStringLiteral("--raw"), shot}, &out) != 0)
                return false;
            text = out.trimmed();
            return !text.isEmpty();
        },
        60000);
    return text;
}

// The phone page's view and request state, for the messages of a failure.
QString pageState(HeadlessChromium &browser)
{
    return browser.text(QStringLiteral("document.body.dataset.view + ' ' + (document.body.dataset.state || '')"));
}

// Presses `key` until `target` has the focus (at most four presses).
bool clickKeyUntilFocus(App &app, const QString &key, const QString &target)
{
    return app.focus() == target || moveFocusTo(app, key, {target}, 4) == target;
}

TEST(EndToEndRoads, PlaylistFromAPhoneIsApprovedOnTheTvAndSyncs)
{
    ASSERT_FALSE(HeadlessChromium::program().isEmpty()) << "chromium is one of the packages";
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) << "zbarimg reads the QR code";
    LoopbackPairing loopback;
    RoadRun road(QStringLiteral("road-9"));
    ASSERT_TRUE(road.ready());
    RootGrabs &grabs = road.grabs();
    App app;

    // The welcome page offers the phone beside the forms.
    ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: location /welcome"), 60000)) << app.err().toStdString();
    ASSERT_TRUE(road.meetWindow(app));
    ASSERT_TRUE(app.waitForLine(QStringLiteral("ui: focus add-playlist-xtream"))) << app.err().toStdString();
    grabs.take(QStringLiteral("welcome"));
    const QString phone = QStringLiteral("add-playlist-phone");
    QString at = moveFocusTo(app, QStringLiteral("Down"), {phone, QStringLiteral("add-playlist-m3u-file")}, 4);
    if (at != phone)
        at = moveFocusTo(app, app.intoPage(), {phone}, 1);
    ASSERT_EQ(at, phone) << app.err().toStdString();
    ASSERT_TRUE(pressUntilLocation(app, QStringLiteral("Return"), QStringLiteral("/pairing")))
        << app.err().toStdString();

    // The pairing page: its QR code holds the page's address on 127.0.0.1
    // with the token.
    const QUrl address(scanTheScreensQrCode(app));
    grabs.take(QStringLiteral("pairing-code"));
    ASSERT_TRUE(address.isValid()) << app.err().toStdString();
    EXPECT_EQ(address.scheme(), QStringLiteral("http"));
    ASSERT_EQ(address.host(), QStringLiteral("127.0.0.1")) << address.toString().toStdString();
    EXPECT_GT(address.port(), 0);
    EXPECT_FALSE(QUrlQuery(address).queryItemValue(QStringLiteral("t")).isEmpty());

    // The phone opens it: the page claims the session and offers the form.
    HeadlessChromium browser(QStringLiteral("en"));
    ASSERT_TRUE(browser.started());
    browser.open(address.toString());
    ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.view === 'form'")))
        << pageState(browser).toStdString();
    EXPECT_EQ(browser.text(QStringLiteral("location.search")), QString()) << "the token leaves the address";
    ASSERT_TRUE(browser.typeInto(QStringLiteral("#f-server"), road.provider().baseUrl()));
    ASSERT_TRUE(browser.typeInto(QStringLiteral("#f-username"), road.login().username));
    ASSERT_TRUE(browser.typeInto(QStringLiteral("#f-password"), road.login().password));
    browser.screenshot(QStringLiteral("e2e-road-9-phone-form"));
    browser.evaluate(QStringLiteral("document.getElementById('send').click()"));
    ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.state === 'waiting_tv'")))
        << pageState(browser).toStdString();

    // The television asks; the confirm button has the focus, Return adds.
    ASSERT_TRUE(app.waitForFocus(QStringLiteral("pairing-confirm-add"))) << app.err().toStdString();
    grabs.take(QStringLiteral("approval-dialog"));
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(browser.waitFor(QStringLiteral("document.body.dataset.state === 'added'")))
        << pageState(browser).toStdString();
    browser.screenshot(QStringLiteral("e2e-road-9-phone-added"));
    // The result on the television; on a desktop its "Done" takes the focus
    // by a key.
    const QString done = QStringLiteral("pairing-panel-primary");
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {done}, 6), done) << app.err().toStdString();
    grabs.take(QStringLiteral("added"));

    // Done leads on to the playlists tab (not back to the welcome page),
    // opened by the key on the new playlist's row.
    const qsizetype left = app.mark();
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(app.waitForLocationAfter(left, QStringLiteral("/playlists"))) << app.err().toStdString();
    static const QRegularExpression card(QStringLiteral("^playlist-card-[0-9]+$"));
    ASSERT_TRUE(app.waitUntil([&] { return card.match(app.focus()).hasMatch(); }, 30000))
        << app.focus().toStdString() << app.err().toStdString();
    grabs.take(QStringLiteral("playlists"));

    // The playlist syncs: its channels come into Live TV.
    ASSERT_TRUE(openDestination(app, Destination::live)) << app.err().toStdString();
    // From the rail into the category pane (its filter field, then its
    // first row, which the sync fills); Right from the row goes into the
    // channel list.
    const QString firstCategory = QStringLiteral("category-pane-row-all");
    const QString filter = QStringLiteral("category-pane-filter-text-input");
    QString pane = moveFocusTo(app, app.intoPage(), {filter, firstCategory}, 3);
    if (pane == filter)
        pane = moveFocusTo(app, QStringLiteral("Down"), {firstCategory}, 3);
    ASSERT_EQ(pane, firstCategory) << app.err().toStdString();
    // Until the sync has filled the list, Right from the row finds the
    // header's buttons beside it instead: back to the row, and again.
    static const QRegularExpression channel(QStringLiteral("^live-channel-[a-z]:"));
    QString row = app.focus();
    for (int i = 0; i < 30 && !channel.match(row).hasMatch(); ++i) {
        if (row != firstCategory && i > 0) {
            (void)app.waitUntil([] { return false; }, 2000);
            ASSERT_TRUE(clickKeyUntilFocus(app, app.towardRail(), firstCategory)) << app.err().toStdString();
        }
        row = moveFocusTo(app, app.intoPage(), {}, 1);
    }
    ASSERT_TRUE(channel.match(row).hasMatch()) << row.toStdString() << app.err().toStdString();
    grabs.take(QStringLiteral("live"));

    road.finish(app);
}

} // namespace
