// A grid of artworks in a real window: a loaded picture, one shown through
// its fallback and one left with its placeholder.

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

extern void qml_register_types_Torvel();

using namespace torvel;
using torvel::test::TempDir;
using torvel::test::TestHttpServer;
using torvel::test::TestResponse;
using torvel::test::waitUntil;

namespace {

QByteArray solidPng(QColor colour)
{
    QImage image(300, 450, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(ArtworkWindow, GridOfLoadedFallbackAndPlaceholder)
{
    qml_register_types_Torvel();
    TempDir dir;
    TestHttpServer server;
    server.route(QStringLiteral("/poster.png"),
                 TestResponse::text(200, solidPng(QColor(0x2a, 0x7a, 0xc0)), "image/png"));
    server.route(QStringLiteral("/logo.png"), TestResponse::text(200, solidPng(QColor(0xd0, 0x8a, 0x20)), "image/png"));
    auto service = std::make_shared<ImageFileService>(
        [](qint64) -> QCoro::Task<std::optional<ImageClientKey>> { co_return std::nullopt; });
    ImageCacheConfig config;
    config.directory = dir.file(QStringLiteral("torvelImages"));
    config.recordFile = dir.file(QStringLiteral("torvelImages.json"));
    auto cache = std::make_shared<ImageCache>(
        config, [service](QUrl u, HttpHeaders h) { return service->get(std::move(u), std::move(h)); });

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.engine()->addImageProvider(QStringLiteral("art"), new ArtImageProvider(cache));
    QQmlComponent component(view.engine());
    component.setData(R"(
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
                      QUrl());
    QObject *created = component.createWithInitialProperties(
        {{QStringLiteral("poster"), server.urlText(QStringLiteral("/poster.png"))},
         {QStringLiteral("logo"), server.urlText(QStringLiteral("/logo.png"))},
         {QStringLiteral("missing"), server.urlText(QStringLiteral("/missing.png"))}});
    ASSERT_TRUE(created) << component.errorString().toStdString();
    auto *root = qobject_cast<QQuickItem *>(created);
    root->setParentItem(view.contentItem());
    view.resize(720, 400);
    view.show();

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
        frame = view.grabWindow();
        return frame.pixelColor(130, 200) == QColor(0x2a, 0x7a, 0xc0) &&
               frame.pixelColor(360, 200) == QColor(0xd0, 0x8a, 0x20);
    });
    EXPECT_EQ(frame.pixelColor(130, 200), QColor(0x2a, 0x7a, 0xc0));
    EXPECT_EQ(frame.pixelColor(360, 200), QColor(0xd0, 0x8a, 0x20));
    EXPECT_EQ(frame.pixelColor(560, 120), QColor(0x3a, 0x3f, 0x47));
    EXPECT_FALSE(torvel::test::saveScreenshot(&view, QStringLiteral("artwork_grid")).isEmpty());
    delete created;
}
