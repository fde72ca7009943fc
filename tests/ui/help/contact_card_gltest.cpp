// The help page's contact card alone in the real window: with three links a
// tile per link whose painted modules are the encoder's and whose grab scans
// back to its address at both code sizes, tiles that start at the start edge
// and take no focus, so that the arrows pass over the card; without links
// the block that says they will come. Screenshots in English, French and
// Arabic and on a television.

#include "ui/help/help_rules.h"
#include "ui/kit/qr_code.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QAccessible>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>

#include <qrencode.h>

#include <gtest/gtest.h>

namespace torvel {
namespace contact_card_window_test {
namespace {

using test::inLanguage;
using test::KeyScript;
using test::must;
using test::shown;
using test::TempDir;
using test::UiHarness;
using test::UiHarnessOptions;
using test::UiProbe;

// The links of a build that sets all three, given as values.
SupportLinks threeSupportLinks()
{
    // Website, WhatsApp, email: the same order as kTileKeys, since the tests pair links[i] with
    // kTileKeys[i].
    return supportLinksFrom(QStringLiteral("https://help.example.com/support/"),
                            QStringLiteral("https://wa.me/15550100123"), QStringLiteral("care@example.com"));
}

// Options for a window whose card gets the given links in place of the build's own. An empty list
// stands for a build without links.
UiHarnessOptions contactOptions(const char *language, SupportLinks links, FormFactor formFactor = FormFactor::desktop)
{
    UiHarnessOptions o = inLanguage(language);
    o.formFactor = formFactor;
    o.overrides.push_back(supportLinksProvider().overrideWithValue(std::make_shared<SupportLinks>(std::move(links))));
    return o;
}

// The width goes to the sample as its property cardWidth. Callers assert on the result, which is
// null if there is no item and becomes null if the item is destroyed.
QPointer<QQuickItem> mountContactCard(UiHarness &ui, qreal cardWidth)
{
    return test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/help/ContactCardSample.qml"),
                                {{QStringLiteral("cardWidth"), cardWidth}});
}

const char *const kTileKeys[] = {"help-contact-tile-website", "help-contact-tile-whatsapp", "help-contact-tile-email"};

// tileKey(1, "-qr") gives "help-contact-tile-whatsapp-qr". The index is not checked and must be 0
// to 2.
QString tileKey(int i, const char *part = "") { return QString::fromLatin1(kTileKeys[i]) + QString::fromLatin1(part); }

// One poll for waitUntil: true once the address line of the first count tiles exists and is
// visible.
bool contactTilesShown(UiHarness &ui, int count)
{
    // Made anew on each call, so that a repeated poll looks at the window as it is then.
    const UiProbe probe(ui.window());
    for (int i = 0; i < count; ++i)
        if (!probe.find(tileKey(i, "-address")) || !probe.find(tileKey(i, "-address"))->visible)
            return false;
    return true;
}

// The encoder's own symbol of the address: 8-bit, level L, the smallest
// version, one byte a module (its lowest bit dark).
QrMatrix encodedByLibqrencode(const QString &address)
{
    const QByteArray bytes = address.toUtf8();
    // Version 0 lets the library choose the smallest symbol that holds the bytes. The length is
    // passed along because the data is not read as a terminated string.
    QRcode *code = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                                     QR_ECLEVEL_L);
    EXPECT_NE(code, nullptr);
    QrMatrix matrix;
    // The empty matrix has size 0, which the caller checks for, so a failed encoding cannot pass
    // as a match.
    if (!code)
        return matrix;
    matrix.size = code->width;
    for (int i = 0; i < code->width * code->width; ++i)
        matrix.dark.append((code->data[i] & 1) != 0);
    // The library allocated the symbol and the caller has to free it, here after the modules are
    // copied.
    QRcode_free(code);
    return matrix;
}

// Modules whose centre in the grab is not drawn as the matrix says.
int wrongModules(const QImage &grab, qreal scale, const QRectF &rect, const QrMatrix &m)
{
    int wrong = 0;
    for (int y = 0; y < m.size; ++y)
        for (int x = 0; x < m.size; ++x) {
            // Sampling the centre keeps clear of blended edges when a module is not a whole number
            // of pixels wide. In a rect 116 wide with 29 modules, column 0 is read 2 from the left
            // edge and column 1 is read 6 from it.
            const QPointF centre =
                rect.topLeft() + QPointF((x + 0.5) * rect.width() / m.size, (y + 0.5) * rect.height() / m.size);
            // The rect is in window units and the image in pixels, hence the scale. A grey below
            // 128 counts as dark.
            const bool dark = qGray(grab.pixel((centre * scale).toPoint())) < 128;
            // A mismatch adds 1, a match 0.
            wrong += dark != m.at(x, y);
        }
    return wrong;
}

// What zbarimg reads in the image: the symbols' texts, one a line.
QString scannedText(const QImage &image, const TempDir &dir, const QString &name)
{
    const QString file = dir.file(name + QStringLiteral(".png"));
    EXPECT_TRUE(image.save(file));
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    EXPECT_FALSE(zbar.isEmpty()) << "zbarimg is missing (zbar-tools, scripts/setup)";
    // Stops here so that the failure names the missing tool and not a process that would not
    // start.
    if (zbar.isEmpty())
        return {};
    QProcess process;
    // With --raw the text comes without the symbol type before it, so it can be compared with the
    // address as it is.
    process.start(zbar, {QStringLiteral("--quiet"), QStringLiteral("--raw"), file});
    EXPECT_TRUE(process.waitForFinished(60'000));
    // zbarimg ends with an error when it finds no symbol, so an unreadable picture fails here as
    // well as in the caller's comparison.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The sizes expected inside a card of the given width.
struct CardSize {
    qreal cardWidth;
    qreal tileWidth;
    qreal qrSize;
    int columns;
};

TEST(ContactCardWindow, EachTilePaintsTheEncodersModulesAndScansToItsAddress)
{
    const SupportLinks links = threeSupportLinks();
    ASSERT_EQ(links.size(), 3u);
    // The card's content is its width less the padding of 24 on each side.
    const CardSize sizes[] = {{198, 150, 118, 1}, {650, 293, 168, 2}};
    struct Run {
        const char *language;
        FormFactor formFactor;
        const CardSize *size;
        const char *shot; // or none
    };
    // The small code is checked once, in English on the desktop, and has no screenshot. The other
    // runs vary language and form factor at the larger size.
    const Run runs[] = {
        {"en", FormFactor::desktop, &sizes[0], nullptr},
        {"en", FormFactor::desktop, &sizes[1], "help-contact-three-en"},
        {"fr", FormFactor::desktop, &sizes[1], "help-contact-three-fr"},
        {"ar", FormFactor::desktop, &sizes[1], "help-contact-three-ar"},
        {"en", FormFactor::tv, &sizes[1], "help-contact-three-en-tv"},
    };
    TempDir dir;
    for (const Run &run : runs) {
        const CardSize &size = *run.size;
        SCOPED_TRACE(testing::Message() << run.language << (run.formFactor == FormFactor::tv ? " tv " : " ")
                                        << size.qrSize);
        UiHarness ui(contactOptions(run.language, links, run.formFactor));
        // Wider than the widest card, 650, because the modules are read from a grab of the window.
        ui.window()->resize(800, 1000);
        ui.settle();
        ASSERT_TRUE(mountContactCard(ui, size.cardWidth));
        ASSERT_TRUE(test::waitUntil([&] { return contactTilesShown(ui, 3); }));
        // The tiles being visible does not mean that the layout is at rest, and positions and
        // pixels are compared below.
        ui.settle();
        const UiProbe probe(ui.window());
        const bool rtl = QLatin1String(run.language) == QLatin1String("ar");
        EXPECT_FALSE(shown(probe, "help-contact-empty"));

        // One grab serves all three tiles, for the module check and for the scan.
        const QImage grab = ui.window()->grabWindow();
        // Pixels of the grab per window unit: a grab 1600 wide of the window 800 wide gives 2.
        const qreal scale = grab.width() / qreal(ui.window()->width());
        // Kept beyond the loop for the checks of how the tiles lie to each other.
        QRectF tiles[3];
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(kTileKeys[i]);
            const SupportLink &link = links[size_t(i)];
            tiles[i] = must(probe, kTileKeys[i]).rect;
            EXPECT_DOUBLE_EQ(tiles[i].width(), size.tileWidth);
            auto *qr = qobject_cast<QrCode *>(probe.item(tileKey(i, "-qr")));
            // The cast gives null for a missing item as well as for one of another type, and qr is
            // used from here on.
            ASSERT_NE(qr, nullptr);
            const QRectF qrRect = must(probe, tileKey(i, "-qr").toLatin1().constData()).rect;
            EXPECT_DOUBLE_EQ(qrRect.width(), size.qrSize);
            EXPECT_DOUBLE_EQ(qrRect.height(), size.qrSize);
            EXPECT_DOUBLE_EQ(qrRect.top() - tiles[i].top(), 16) << "the padding is the quiet zone";
            // In the wide tile 293 less 168 leaves 125, or 62.5 a side, so a code placed on whole
            // pixels is half a unit off the centre. In the narrow tile 32 divides evenly.
            EXPECT_NEAR(qrRect.center().x(), tiles[i].center().x(), 0.5) << "centred on whole pixels";
            EXPECT_EQ(qr->text(), link.address);
            // Encoded here a second time, so that the item's matrix and the painted pixels are
            // both held against the library's own result.
            const QrMatrix encoded = encodedByLibqrencode(link.address);
            EXPECT_EQ(qr->matrix(), encoded);
            // Two empty matrices would be equal, and an empty one has no wrong modules.
            EXPECT_GT(encoded.size, 0);
            // Announced as an image named by its channel.
            EXPECT_EQ(QQmlProperty(qr, QStringLiteral("Accessible.role"), qmlContext(qr)).read().toInt(),
                      int(QAccessible::Graphic));
            EXPECT_EQ(QQmlProperty(qr, QStringLiteral("Accessible.name"), qmlContext(qr)).read().toString(),
                      must(probe, tileKey(i, "-label").toLatin1().constData()).text.value_or(QString()));
            // Drawn as encoded, so not mirrored in Arabic either.
            EXPECT_EQ(wrongModules(grab, scale, qrRect, encoded), 0);
            const QString address = must(probe, tileKey(i, "-address").toLatin1().constData()).text.value_or(QString());
            // U+2066 and U+2069 isolate the address as left-to-right text, so that its punctuation
            // keeps its place within an Arabic line.
            EXPECT_TRUE(address.contains(QChar(0x2066) + supportAddressLabel(link.address) + QChar(0x2069)))
                << address.toStdString();
            // The scheme may be part of the address in the code but not of the line people read.
            EXPECT_FALSE(address.contains(QStringLiteral("mailto:")));
            EXPECT_FALSE(must(probe, kTileKeys[i]).activeFocus);
            // The grab of the tile alone reads back as its address.
            const QRect tilePixels((tiles[i].topLeft() * scale).toPoint(), (tiles[i].size() * scale).toSize());
            // The picture is read at once, so a later run that forms the same name, as English on
            // the desktop and on television do, may overwrite it.
            EXPECT_EQ(scannedText(grab.copy(tilePixels), dir,
                                  QStringLiteral("%1-%2-%3").arg(QLatin1String(run.language)).arg(i).arg(size.qrSize)),
                      link.address);
        }
        // The exact wording is checked in English; the other languages are covered by the layout,
        // the modules and the scan.
        if (QLatin1String(run.language) == QLatin1String("en")) {
            EXPECT_EQ(must(probe, tileKey(0, "-label").toLatin1().constData()).text, QStringLiteral("Website"));
            EXPECT_EQ(must(probe, tileKey(1, "-label").toLatin1().constData()).text, QStringLiteral("WhatsApp"));
            EXPECT_EQ(must(probe, tileKey(2, "-label").toLatin1().constData()).text, QStringLiteral("Email"));
            EXPECT_EQ(must(probe, "help-contact-heading-title").text, QStringLiteral("Contact Torvel"));
        }
        // The tiles flow from the start edge, 16 apart; the third goes to a
        // second row when two share one.
        if (size.columns == 2) {
            // Equal tops put the first two tiles in one row.
            EXPECT_DOUBLE_EQ(tiles[1].top(), tiles[0].top());
            if (rtl)
                EXPECT_DOUBLE_EQ(tiles[0].left() - tiles[1].right(), 16) << "the first tile at the right";
            else
                EXPECT_DOUBLE_EQ(tiles[1].left() - tiles[0].right(), 16);
            EXPECT_DOUBLE_EQ(tiles[2].top() - tiles[0].bottom(), 16);
            // The third tile lines up with the first at the start edge: by their right edges in
            // Arabic, by their left edges otherwise.
            EXPECT_DOUBLE_EQ(rtl ? tiles[2].right() : tiles[2].left(), rtl ? tiles[0].right() : tiles[0].left());
        } else {
            // With one column the tiles stack, 16 between neighbours.
            EXPECT_DOUBLE_EQ(tiles[1].top() - tiles[0].bottom(), 16);
            EXPECT_DOUBLE_EQ(tiles[2].top() - tiles[1].bottom(), 16);
        }
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        if (run.shot)
            test::saveScreenshot(ui.window(), QString::fromLatin1(run.shot));
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
}

TEST(ContactCardWindow, ArrowsAndClicksPassOverTheTiles)
{
    for (const FormFactor formFactor : {FormFactor::desktop, FormFactor::tv}) {
        SCOPED_TRACE(formFactor == FormFactor::tv ? "tv" : "desktop");
        UiHarness ui(contactOptions("en", threeSupportLinks(), formFactor));
        ui.window()->resize(800, 1000);
        ui.settle();
        // The sample has a focusable item above the card and one below it, which the keys below
        // move between.
        QPointer<QQuickItem> sample = mountContactCard(ui, 650);
        ASSERT_TRUE(sample);
        ASSERT_TRUE(test::waitUntil([&] { return contactTilesShown(ui, 3); }));
        KeyScript keys(ui.window());
        // A television's page opens on its first item; elsewhere, with
        // nothing focused, the first arrow focuses it.
        if (formFactor != FormFactor::tv)
            keys.send(QStringLiteral("Down"));
        // The starting point must be certain before the next key is sent, or the step over the
        // card would prove nothing.
        ASSERT_TRUE(test::waitUntil([&] {
            return UiProbe(ui.window()).focusKey() == QStringLiteral("contact-sample-above");
        })) << UiProbe(ui.window()).focusKey().toStdString();
        // A single Down has to reach the item below. If a tile took the focus, it would stop there
        // and the wait would fail.
        keys.send(QStringLiteral("Down"));
        ASSERT_TRUE(test::waitUntil([&] {
            return UiProbe(ui.window()).focusKey() == QStringLiteral("contact-sample-below");
        })) << UiProbe(ui.window()).focusKey().toStdString();
        keys.send(QStringLiteral("Up"));
        // The way back is tested too, since moving up could stop at a tile even if moving down
        // does not.
        ASSERT_TRUE(test::waitUntil([&] {
            return UiProbe(ui.window()).focusKey() == QStringLiteral("contact-sample-above");
        })) << UiProbe(ui.window()).focusKey().toStdString();

        // A click on a tile focuses nothing and opens nothing.
        const QRectF tile = must(UiProbe(ui.window()), kTileKeys[1]).rect;
        // Takes window units, not pixels of a grab, so the rect's centre needs no scaling.
        QTest::mouseClick(ui.window(), Qt::LeftButton, {}, tile.center().toPoint());
        ui.settle();
        const UiProbe after(ui.window());
        // The focus is still where the last Up left it, so the click neither moved nor cleared it.
        EXPECT_EQ(after.focusKey(), QStringLiteral("contact-sample-above"));
        EXPECT_EQ(sample->property("activations").toInt(), 0);
        for (const char *key : kTileKeys)
            EXPECT_FALSE(must(after, key).activeFocus) << key;
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
}

TEST(ContactCardWindow, WithoutLinksTheBlockSaysTheyWillComeAndNoTileShows)
{
    struct Run {
        const char *language;
        FormFactor formFactor;
        const char *shot;
    };
    const Run runs[] = {
        {"en", FormFactor::desktop, "help-contact-empty-en"},
        {"fr", FormFactor::desktop, "help-contact-empty-fr"},
        {"ar", FormFactor::desktop, "help-contact-empty-ar"},
        {"en", FormFactor::tv, "help-contact-empty-en-tv"},
    };
    for (const Run &run : runs) {
        SCOPED_TRACE(run.shot);
        // The empty braces are the empty list of links.
        UiHarness ui(contactOptions(run.language, {}, run.formFactor));
        ui.window()->resize(800, 760);
        ui.settle();
        ASSERT_TRUE(mountContactCard(ui, 650));
        // Waits for the block itself, so that the absence of tiles is checked on a card that has
        // loaded.
        ASSERT_TRUE(test::waitUntil([&] { return shown(UiProbe(ui.window()), "help-contact-empty-title"); }));
        ui.settle();
        const UiProbe probe(ui.window());
        EXPECT_TRUE(shown(probe, "help-contact-empty-box"));
        EXPECT_FALSE(shown(probe, "help-contact-tiles"));
        // Stricter than not being visible: no item with a tile's key may be found at all.
        for (const char *key : kTileKeys)
            EXPECT_EQ(probe.find(QString::fromLatin1(key)), nullptr) << key;
        EXPECT_FALSE(shown(probe, "help-contact-empty-action")) << "no action";
        // The box holds the block and sits 16 below the message.
        const QRectF box = must(probe, "help-contact-empty-box").rect;
        const QRectF message = must(probe, "help-contact-message").rect;
        EXPECT_DOUBLE_EQ(box.top() - message.bottom(), 16);
        // The card's width less its padding of 24 on each side, so the box fills the content's
        // 602.
        EXPECT_DOUBLE_EQ(box.width(), 650 - 48);
        EXPECT_TRUE(box.contains(must(probe, "help-contact-empty-message").rect));
        // The wording is checked in one run; the other languages and the television are covered by
        // the layout checks and a screenshot.
        if (QLatin1String(run.language) == QLatin1String("en") && run.formFactor == FormFactor::desktop) {
            EXPECT_EQ(must(probe, "help-contact-empty-title").text, QStringLiteral("Support links are on the way"));
            EXPECT_EQ(must(probe, "help-contact-empty-message").text,
                      QStringLiteral("They will appear here with a coming update."));
            EXPECT_EQ(must(probe, "help-contact-message").text,
                      QStringLiteral("Scan a code with your phone's camera to reach us."));
        }
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        test::saveScreenshot(ui.window(), QString::fromLatin1(run.shot));
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
}

} // namespace
} // namespace contact_card_window_test
} // namespace torvel
