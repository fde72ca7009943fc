// Artworks in a real window: a grid of a loaded picture, one shown through
// its fallback and one left with its placeholder; pictures in rounded
// frames beside the same pictures in square ones.

#include "frame/images/art_image_provider.h"
#include "frame/images/image_file_service.h"

#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"

#include <QBuffer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iterator>

extern void qml_register_types_Torvel();

using namespace torvel;
using torvel::test::TempDir;
using torvel::test::TestHttpServer;
using torvel::test::TestResponse;
using torvel::test::waitUntil;

namespace {

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray solidPng(QColor colour)
{
    QImage image(300, 450, QImage::Format_RGB32);
    image.fill(colour);
    return png(image);
}

// Four blocks of their own colours, parted off the middle (a third across,
// a quarter down), so that a frame showing the wrong part of the picture
// shows the partings elsewhere.
QByteArray blocksPng()
{
    QImage image(300, 450, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y,
                                y < 112 ? (x < 100 ? QColor(0xe0, 0x40, 0x30) : QColor(0x30, 0xc0, 0x50))
                                        : (x < 100 ? QColor(0x20, 0x50, 0xd0) : QColor(0xf0, 0xd0, 0x20)));
    return png(image);
}

int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// A window whose engine shows pictures through the image cache of a test,
// downloading through `ImageFileService`.
struct ArtWindow {
    TempDir dir;
    std::shared_ptr<ImageCache> cache;
    QQuickView view;

    ArtWindow()
    {
        qml_register_types_Torvel();
        auto service = std::make_shared<ImageFileService>(
            [](qint64) -> QCoro::Task<std::optional<ImageClientKey>> { co_return std::nullopt; });
        ImageCacheConfig config;
        config.directory = dir.file(QStringLiteral("torvelImages"));
        config.recordFile = dir.file(QStringLiteral("torvelImages.json"));
        cache = std::make_shared<ImageCache>(
            config, [service](QUrl u, HttpHeaders h) { return service->get(std::move(u), std::move(h)); });
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.engine()->addImageProvider(QStringLiteral("art"), new ArtImageProvider(cache));
    }

    // The scene of `qml` with those properties, shown at `size`; null (and
    // the component's errors added to the test's failures) when it fails.
    QQuickItem *show(const char *qml, const QVariantMap &properties, QSize size)
    {
        QQmlComponent component(view.engine());
        component.setData(qml, QUrl());
        auto *root = qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties));
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        root->setParent(&view);
        root->setParentItem(view.contentItem());
        view.resize(size);
        view.show();
        return root;
    }
};

} // namespace

TEST(ArtworkWindow, GridOfLoadedFallbackAndPlaceholder)
{
    ArtWindow w;
    TestHttpServer server;
    server.route(QStringLiteral("/poster.png"),
                 TestResponse::text(200, solidPng(QColor(0x2a, 0x7a, 0xc0)), "image/png"));
    server.route(QStringLiteral("/logo.png"), TestResponse::text(200, solidPng(QColor(0xd0, 0x8a, 0x20)), "image/png"));

    QQuickItem *root = w.show(R"(
        import QtQuick
        import Torvel
        Rectangle {
            color: "#101418"
            width: 720; height: 400
            required property string poster
            required property string logo
            required property string missing
            component Tile: ArtworkImage {
                width: 200; height: 300; decodeWidth: 200
                placeholder: Component { Rectangle { objectName: "placeholder"; color: "#3a3f47"
                    Text { anchors.centerIn: parent; text: "?"; color: "white"; font.pixelSize: 48 } } }
            }
            Row {
                x: 30; y: 50; spacing: 30
                Tile { objectName: "loaded"; url: poster }
                Tile { objectName: "fallback"; url: missing; fallbackUrl: logo }
                Tile { objectName: "placeholderOnly"; url: "file:///etc/hosts" }
            }
        }
    )",
                              {{QStringLiteral("poster"), server.urlText(QStringLiteral("/poster.png"))},
                               {QStringLiteral("logo"), server.urlText(QStringLiteral("/logo.png"))},
                               {QStringLiteral("missing"), server.urlText(QStringLiteral("/missing.png"))}},
                              QSize(720, 400));
    ASSERT_TRUE(root);

    auto *loaded = root->findChild<QObject *>(QStringLiteral("loaded"));
    auto *fallback = root->findChild<QObject *>(QStringLiteral("fallback"));
    auto *placeholderOnly = root->findChild<QObject *>(QStringLiteral("placeholderOnly"));
    ASSERT_TRUE(loaded && fallback && placeholderOnly);
    ASSERT_TRUE(
        waitUntil([&] { return loaded->property("loaded").toBool() && fallback->property("loaded").toBool(); }));
    EXPECT_FALSE(loaded->property("usingFallback").toBool());
    EXPECT_TRUE(fallback->property("usingFallback").toBool());
    EXPECT_FALSE(placeholderOnly->property("loaded").toBool());
    EXPECT_TRUE(placeholderOnly->property("source").toString().isEmpty());
    EXPECT_EQ(server.requestCount(QStringLiteral("/missing.png")), 1);

    // The picture is taken once the fades have ended (a loaded machine may
    // run them late): the loaded tile shows its own colour throughout.
    QImage frame;
    waitUntil([&] {
        frame = w.view.grabWindow();
        return frame.pixelColor(130, 200) == QColor(0x2a, 0x7a, 0xc0) &&
               frame.pixelColor(360, 200) == QColor(0xd0, 0x8a, 0x20);
    });
    EXPECT_EQ(frame.pixelColor(130, 200), QColor(0x2a, 0x7a, 0xc0));
    EXPECT_EQ(frame.pixelColor(360, 200), QColor(0xd0, 0x8a, 0x20));
    EXPECT_EQ(frame.pixelColor(560, 120), QColor(0x3a, 0x3f, 0x47));
    EXPECT_FALSE(torvel::test::saveScreenshot(&w.view, QStringLiteral("artwork_grid")).isEmpty());
}

// A rounded frame shows the picture that the same square frame shows, but
// at its corners, which take what lies beneath: the bottom ones too unless
// the bottom stays square. The same for a cropped, a fitted (which does not
// reach the frame's top and bottom) and a blurred picture, and mirrored;
// no frame shows another frame's picture, also once given a new one.
TEST(ArtworkWindow, RoundedFrameCutsOnlyItsCornersOfThePicture)
{
    ArtWindow w;
    TestHttpServer server;
    server.route(QStringLiteral("/blocks.png"), TestResponse::text(200, blocksPng(), "image/png"));
    const QColor other(0x90, 0x30, 0xa0);
    server.route(QStringLiteral("/other.png"), TestResponse::text(200, solidPng(other), "image/png"));

    struct Case {
        const char *name;
        bool fit;
        bool squareBottom;
        bool mirrored;
        bool blurred;
    };
    const Case cases[] = {
        {"cropped", false, false, false, false},
        {"cropped, square bottom", false, true, false, false},
        {"fitted", true, false, false, false},
        {"fitted, square bottom", true, true, false, false},
        {"cropped, mirrored", false, false, true, false},
        {"cropped, square bottom, mirrored", false, true, true, false},
        {"blurred", false, false, false, true},
    };
    const QColor beneath(0x10, 0x14, 0x18);
    constexpr int kWidth = 150;
    constexpr int kRadius = 16;

    QVariantList list;
    for (const Case &c : cases)
        list.append(QVariantMap{{QStringLiteral("fit"), c.fit},
                                {QStringLiteral("squareBottom"), c.squareBottom},
                                {QStringLiteral("mirrored"), c.mirrored},
                                {QStringLiteral("blurred"), c.blurred}});
    QQuickItem *root = w.show(
        R"(
        import QtQuick
        import Torvel
        Rectangle {
            id: scene
            color: "#101418"
            width: 1800; height: 760
            required property string picture
            required property var cases
            // One case: the picture in a square frame, then in a rounded one.
            component Pair: Row {
                id: pair
                required property var modelData
                required property int index
                property string picture
                LayoutMirroring.enabled: modelData.mirrored
                LayoutMirroring.childrenInherit: true
                spacing: 20
                Repeater {
                    model: [0, 16]
                    ArtworkImage {
                        required property int modelData
                        objectName: "case" + pair.index + "-" + (modelData > 0 ? "rounded" : "square")
                        width: 150; height: pair.modelData.fit ? 300 : 150
                        decodeWidth: 150
                        url: pair.picture
                        fit: pair.modelData.fit ? Image.PreserveAspectFit : Image.PreserveAspectCrop
                        blurred: pair.modelData.blurred
                        radius: modelData
                        squareBottom: pair.modelData.squareBottom
                        reduceMotion: true
                    }
                }
            }
            Flow {
                x: 20; y: 20; width: 1780; spacing: 40
                Repeater {
                    model: cases
                    Pair { picture: scene.picture }
                }
            }
        }
    )",
        {{QStringLiteral("picture"), server.urlText(QStringLiteral("/blocks.png"))}, {QStringLiteral("cases"), list}},
        QSize(1800, 760));
    ASSERT_TRUE(root);

    const int count = int(std::size(cases));
    // Repeaters' items are found through the item tree.
    const std::function<QQuickItem *(QQuickItem *, const QString &)> find = [&](QQuickItem *item,
                                                                                const QString &name) -> QQuickItem * {
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = find(child, name))
                return found;
        return nullptr;
    };
    const auto tile = [&](int i, const char *kind) {
        return find(root, QStringLiteral("case%1-%2").arg(i).arg(QLatin1String(kind)));
    };
    ASSERT_TRUE(waitUntil([&] {
        for (int i = 0; i < count; ++i)
            if (!tile(i, "square") || !tile(i, "rounded") || !tile(i, "square")->property("loaded").toBool() ||
                !tile(i, "rounded")->property("loaded").toBool())
                return false;
        return true;
    }));
    // Without fades: taken once the rounded frame's middle is the square
    // one's.
    QImage frame;
    const auto at = [&](QQuickItem *item, QPointF p) {
        const QPointF w = item->mapToScene(p);
        return frame.pixelColor(int(w.x()), int(w.y()));
    };
    waitUntil([&] {
        frame = w.view.grabWindow();
        for (int i = 0; i < count; ++i) {
            QQuickItem *square = tile(i, "square");
            const QPointF middle(square->width() / 2 - 20, square->height() / 2 - 20);
            if (at(square, middle) != at(tile(i, "rounded"), middle))
                return false;
        }
        return true;
    });
    ASSERT_EQ(frame.devicePixelRatio(), 1.0);
    for (int i = 0; i < count; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        QQuickItem *square = tile(i, "square");
        QQuickItem *rounded = tile(i, "rounded");
        const int w = kWidth;
        const int h = int(rounded->height());
        // The corners: what lies beneath (a fitted picture does not reach
        // them at all, nor does the square frame's).
        EXPECT_LT(distance(at(rounded, {0, 0}), beneath), 8);
        EXPECT_LT(distance(at(rounded, {w - 1.0, 0}), beneath), 8);
        EXPECT_EQ(distance(at(rounded, {0, h - 1.0}), beneath) < 8, !c.squareBottom || c.fit);
        EXPECT_EQ(distance(at(rounded, {w - 1.0, h - 1.0}), beneath) < 8, !c.squareBottom || c.fit);
        if (!c.fit) {
            EXPECT_GT(distance(at(square, {0, 0}), beneath), 60) << "the square frame's corner is the picture's";
            EXPECT_GT(distance(at(rounded, {kRadius, kRadius}), beneath), 60) << "inside the arc is the picture";
        }
        // Everywhere else the rounded frame shows what the square one does,
        // but where the square one's picture changes within two pixels (the
        // blocks' partings), and within the corners' squares.
        int compared = 0;
        for (int y = 0; y < h; y += 3) {
            for (int x = 0; x < w; x += 3) {
                const bool inCorner =
                    (x < kRadius || x >= w - kRadius) && (y < kRadius || (!c.squareBottom && y >= h - kRadius));
                if (inCorner)
                    continue;
                const QColor expected = at(square, QPointF(x, y));
                bool steady = true;
                for (const QPointF d : {QPointF(-2, 0), QPointF(2, 0), QPointF(0, -2), QPointF(0, 2)}) {
                    const QPointF n = QPointF(x, y) + d;
                    if (n.x() >= 0 && n.y() >= 0 && n.x() < w && n.y() < h && distance(at(square, n), expected) > 24)
                        steady = false;
                }
                if (!steady)
                    continue;
                ++compared;
                EXPECT_LT(distance(at(rounded, QPointF(x, y)), expected), 9) << x << "," << y;
            }
        }
        EXPECT_GT(compared, w * h / 9 / 2) << "most of the frame is compared";
    }
    EXPECT_FALSE(torvel::test::saveScreenshot(&w.view, QStringLiteral("artwork_rounded")).isEmpty());

    // A frame given another picture (a list's tile used again) shows it.
    root->setProperty("picture", server.urlText(QStringLiteral("/other.png")));
    const auto showsOther = [&] {
        for (int i = 0; i < count; ++i) {
            QQuickItem *rounded = tile(i, "rounded");
            if (distance(at(rounded, {rounded->width() / 2, rounded->height() / 2}), other) > 8)
                return false;
        }
        return true;
    };
    waitUntil([&] {
        frame = w.view.grabWindow();
        return showsOther();
    });
    EXPECT_TRUE(showsOther());
}
