// The "art" image provider, the blur of backdrops and what an artwork shows:
// address, fallback once, placeholder, and clearing the cache.

#include "frame/images/art_image_provider.h"
#include "frame/images/artwork_controller.h"
#include "frame/images/image_file_service.h"

#include "frame/support/qt_printers.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

extern void qml_register_types_Torvel();

using namespace torvel;
using torvel::test::runTask;
using torvel::test::TempDir;
using torvel::test::TestHttpServer;
using torvel::test::TestResponse;
using torvel::test::waitUntil;

namespace {

// The buffer writes straight into bytes, so the whole encoded picture is there as soon as save
// returns, without a file in between.
QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Left half black, right half white.
QImage halves(int w, int h)
{
    // The integer half w / 2 is the first white column: at w = 400 the columns 0 to 199 are black
    // and 200 to 399 white. The blur test picks its sample points by this edge.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::white);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

// Members are destroyed in reverse order: the fixture lets go of the cache first, then the
// service, the server and last the folder that the cache writes into.
struct ArtFixture {
    TempDir dir;
    TestHttpServer server;
    // Only playlist 5 has a client key. Any other id gives nullopt, so a request that carries
    // "Five/5" must have brought the right playlist id all the way here.
    std::shared_ptr<ImageFileService> service =
        std::make_shared<ImageFileService>([](qint64 id) -> QCoro::Task<std::optional<ImageClientKey>> {
            co_return id == 5 ? std::optional(ImageClientKey{QStringLiteral("Five/5"), false}) : std::nullopt;
        });
    std::shared_ptr<ImageCache> cache;

    // The record file lies beside the image folder, not in it, so files() counts stored pictures
    // only. The cache's download function holds its own reference to the service and keeps it
    // alive as long as the cache needs it.
    ArtFixture()
    {
        ImageCacheConfig c;
        c.directory = dir.file(QStringLiteral("torvelImages"));
        c.recordFile = dir.file(QStringLiteral("torvelImages.json"));
        cache = std::make_shared<ImageCache>(
            c, [s = service](QUrl u, HttpHeaders h) { return s->get(std::move(u), std::move(h)); });
        // Twice as wide as high, so a decoded size shows at once that the ratio was kept: width 50
        // must give height 25.
        server.route(QStringLiteral("/poster.png"), TestResponse::text(200, pngOf(halves(200, 100)), "image/png"));
    }
    QStringList files() const { return QDir(cache->config().directory).entryList(QDir::Files); }
};

// textureFactory hands over a new factory that the caller owns, hence the unique_ptr. A response
// without a picture may give none, which becomes a null image here.
QImage imageOf(QQuickImageResponse *response)
{
    std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
    return factory ? factory->image() : QImage();
}

} // namespace

TEST(ArtImageProvider, SourcesOnlyForWebAddressesAndTheyReadBack)
{
    // Everything but a web address must give an empty source, even the provider's own scheme, so
    // that no source can lead to local files, resources or back into the provider.
    for (const char *address : {"file:///etc/passwd", "ftp://h/a.png", "qrc:/a.png", "image://art/x", "/a.png", "",
                                "data:image/png;base64,AAAA"}) {
        SCOPED_TRACE(address);
        EXPECT_TRUE(artworkSource(QString::fromLatin1(address), 1).isEmpty());
    }
    // A space, a query, an encoded slash and a fragment are what a careless round trip would lose:
    // %2F decoded once too often would turn into a plain slash and name another address.
    const QString address = QStringLiteral("https://cdn.example/p/a b.jpg?x=1&y=%2F/z#f");
    const QString source = artworkSource(address, 12, true);
    ASSERT_TRUE(source.startsWith(QStringLiteral("image://art/")));
    const auto request = ArtImageProvider::parse(source.mid(12));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->playlistId, 12);
    EXPECT_TRUE(request->blurred);
    // The generation is part of the source, so a source built after it has changed differs from
    // the old one even for the same address.
    EXPECT_EQ(request->generation, ImageGeneration::instance().value());
    EXPECT_EQ(request->address, QUrl(address));
    // parse checks the scheme again by itself. This id has the right shape but was put together by
    // hand, without artworkSource, and must still be refused.
    EXPECT_FALSE(ArtImageProvider::parse(QStringLiteral("1/2/plain/") +
                                         QString::fromLatin1(QUrl::toPercentEncoding("file:///etc/passwd"))));
}

TEST(ArtImageProvider, DecodesAtTheAskedWidthWithThePlaylistsClient)
{
    ArtFixture f;
    ArtImageProvider provider(f.cache);
    const QString id = artworkSource(f.server.urlText(QStringLiteral("/poster.png")), 5).mid(12);
    // A height of 0 leaves that side open: it follows from the width and the picture's ratio, so
    // 200 x 100 asked at width 50 becomes 50 x 25.
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, QSize(50, 0)));
    // The spy is connected after the request was made, so the tests rely on finished coming later
    // from the event loop and not from inside requestImageResponse.
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(response->errorString().isEmpty());
    EXPECT_EQ(imageOf(response.get()).size(), QSize(50, 25));
    EXPECT_EQ(f.server.lastRequest()->header("user-agent"), QByteArray("Five/5"));

    // No route exists for this address. The response must still finish, with an error text instead
    // of a picture, or the wait below would run out.
    std::unique_ptr<QQuickImageResponse> missing(
        provider.requestImageResponse(artworkSource(f.server.urlText(QStringLiteral("/none.png")), 5).mid(12), {}));
    QSignalSpy failed(missing.get(), &QQuickImageResponse::finished);
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
    EXPECT_FALSE(missing->errorString().isEmpty());
}

TEST(ArtImageProvider, DecodedPicturesAreKeptUpToTheirByteCapAndGoWithAClearedCache)
{
    ArtFixture f;
    for (const char *name : {"/a.png", "/b.png", "/c.png"})
        f.server.route(QString::fromLatin1(name), TestResponse::text(200, pngOf(halves(200, 100)), "image/png"));
    // Room for two pictures decoded 100 wide (100 x 50 x 4 bytes each).
    ArtImageProvider provider(f.cache, 2 * 100 * 50 * 4 + 100);
    // Builds the source anew on each call, so after clearImageCache the id carries the generation
    // of that moment and not an outdated one.
    const auto idOf = [&](const char *name) {
        return artworkSource(f.server.urlText(QString::fromLatin1(name)), 5).mid(12);
    };
    // Asks for the picture; its size, or an empty size after an error.
    const auto show = [&](const char *name, int width) {
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(idOf(name), QSize(width, 0)));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a lambda that returns a size.
        EXPECT_TRUE(waitUntil([&] { return finished.count() == 1; }));
        return response->errorString().isEmpty() ? imageOf(response.get()).size() : QSize();
    };
    const auto downloads = [&](const char *name) { return f.server.requestCount(QString::fromLatin1(name)); };

    EXPECT_EQ(show("/a.png", 100), QSize(100, 50));
    EXPECT_EQ(show("/b.png", 100), QSize(100, 50));
    // Two pictures of 20000 bytes make 40000, just under the cap of 40100, so nothing had to go
    // yet.
    EXPECT_EQ(provider.keptBytes(), 2 * 100 * 50 * 4);
    // Shown again: from memory, neither downloaded nor read from disk again.
    runTask(f.cache->clear());
    // Clearing the cache alone removes the files but not the decoded pictures, so an unchanged
    // download count means that memory answered.
    EXPECT_EQ(show("/a.png", 100), QSize(100, 50));
    EXPECT_EQ(downloads("/a.png"), 1);
    // Another width is another picture.
    EXPECT_EQ(show("/a.png", 60), QSize(60, 30));
    // The kept picture is 100 wide and does not serve for 60, and the file went with the clear
    // above, so a second download is needed.
    EXPECT_EQ(downloads("/a.png"), 2);
    // The new picture adds 60 x 30 x 4 = 7200 bytes: 47200 would pass the cap, so b, unused for
    // longest, goes and 27200 remain.
    EXPECT_LE(provider.keptBytes(), 2 * 100 * 50 * 4 + 100);

    // Past the cap the least recently used pictures go (b first), never more than the cap.
    EXPECT_EQ(show("/c.png", 100), QSize(100, 50));
    // With c the sum would be 47200 again, so the 100 wide a goes next and leaves the 60 wide a
    // and c.
    EXPECT_LE(provider.keptBytes(), 2 * 100 * 50 * 4 + 100);
    EXPECT_EQ(show("/b.png", 100), QSize(100, 50));
    // b is neither in memory nor on disk any more, so showing it costs its second download.
    EXPECT_EQ(downloads("/b.png"), 2);

    // A cleared image cache empties the decoded pictures: shown again, downloaded again.
    runTask(clearImageCache(*f.cache));
    // Runs pending events before looking, so the provider may also learn of the clearing through a
    // queued call.
    QCoreApplication::processEvents();
    EXPECT_EQ(provider.keptBytes(), 0);
    EXPECT_EQ(show("/c.png", 100), QSize(100, 50));
    // c was both decoded and stored on disk just before. Only if both copies went does it have to
    // be fetched a second time.
    EXPECT_EQ(downloads("/c.png"), 2);
}

TEST(ArtImageProvider, AResponseCancelledByTheEngineStillFinishesAndHoldsNoPicture)
{
    ArtFixture f;
    ArtImageProvider provider(f.cache);
    const QString id = artworkSource(f.server.urlText(QStringLiteral("/poster.png")), 5).mid(12);
    // Cancelled at once (the tile scrolled away): no download, no picture, but finished.
    std::unique_ptr<QQuickImageResponse> early(provider.requestImageResponse(id, QSize(50, 0)));
    QSignalSpy earlyDone(early.get(), &QQuickImageResponse::finished);
    // No event loop has run since the request was made, so the download has had no chance to reach
    // the server yet.
    early->cancel();
    // Qt needs finished from a cancelled response too, because only then does the engine clean it
    // up. One that stayed silent would be left behind.
    ASSERT_TRUE(waitUntil([&] { return earlyDone.count() == 1; }));
    EXPECT_TRUE(imageOf(early.get()).isNull());
    EXPECT_FALSE(early->errorString().isEmpty());
    EXPECT_EQ(f.server.requestCount(QStringLiteral("/poster.png")), 0);
    EXPECT_EQ(provider.keptBytes(), 0);

    // Cancelled while the server still holds its answer: finished, nothing decoded nor kept.
    f.server.route(
        QStringLiteral("/late.png"),
        TestResponse::text(200, pngOf(halves(200, 100)), "image/png").withDelay(std::chrono::milliseconds(300)));
    const QString lateId = artworkSource(f.server.urlText(QStringLiteral("/late.png")), 5).mid(12);
    std::unique_ptr<QQuickImageResponse> late(provider.requestImageResponse(lateId, QSize(50, 0)));
    QSignalSpy lateDone(late.get(), &QQuickImageResponse::finished);
    // Cancelling only after the server has seen the request makes this the other case: the
    // download is under way, and the delay of 300 ms leaves time to cancel before the answer.
    ASSERT_TRUE(f.server.waitForRequests(QStringLiteral("/late.png")));
    late->cancel();
    ASSERT_TRUE(waitUntil([&] { return lateDone.count() == 1; }));
    EXPECT_TRUE(imageOf(late.get()).isNull());
    EXPECT_EQ(provider.keptBytes(), 0);
}

TEST(ArtImageProvider, APictureShownPlainAndBlurredAtOnceIsDownloadedOnceAndBothDecode)
{
    ArtFixture f;
    // Slow, so that both requests are under way together.
    f.server.route(QStringLiteral("/slow.png"), TestResponse::text(200, pngOf(halves(200, 100)), "image/png")
                                                    .withDelay(std::chrono::milliseconds(100))
                                                    .inChunks(64, std::chrono::milliseconds(10)));
    ArtImageProvider provider(f.cache);
    const QString address = f.server.urlText(QStringLiteral("/slow.png"));
    // Same address and playlist, only the variant differs, so both requests need the same file
    // while neither can find it on disk yet.
    std::unique_ptr<QQuickImageResponse> plain(
        provider.requestImageResponse(artworkSource(address, 5).mid(12), QSize(100, 0)));
    std::unique_ptr<QQuickImageResponse> blurred(
        provider.requestImageResponse(artworkSource(address, 5, true).mid(12), QSize(100, 0)));
    QSignalSpy plainDone(plain.get(), &QQuickImageResponse::finished);
    QSignalSpy blurredDone(blurred.get(), &QQuickImageResponse::finished);
    ASSERT_TRUE(waitUntil([&] { return plainDone.count() == 1 && blurredDone.count() == 1; }));
    for (auto *response : {plain.get(), blurred.get()}) {
        EXPECT_EQ(response->errorString(), QString());
        EXPECT_EQ(imageOf(response).size(), QSize(100, 50));
    }
    EXPECT_EQ(f.server.requestCount(QStringLiteral("/slow.png")), 1);
    // One file serves both variants: the blurred picture is made while decoding and is not stored
    // as a second file.
    EXPECT_EQ(f.files().size(), 1);
}

TEST(ArtImageProvider, AnOpenedFileIsDecodedEvenAfterItWasReplaced)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("a.png"));
    ASSERT_TRUE(halves(40, 20).save(path));
    QFile opened(path);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    // On POSIX systems removing a file takes only its name away; the data stays readable through
    // the handle opened before. This is how a file can vanish between lookup and decoding.
    ASSERT_TRUE(QFile::remove(path));
    // Decoding a local file does not touch the cache, so none is needed here.
    ArtImageProvider provider(nullptr);
    EXPECT_EQ(provider.decode(path, QSize(), false, &opened).size(), QSize(40, 20));
    // The same call without the handle finds nothing: the data came from the handle, and the first
    // result was not kept for this path.
    EXPECT_TRUE(provider.decode(path, QSize(), false).isNull());
}

TEST(ArtImageProvider, TheBlurredVariantIsSmoothAndMadeOnce)
{
    // The edge lies at x = 200. The outer samples at 5 and 394 are more than 190 pixels away from
    // it, too far for the blur to reach noticeably.
    const QImage sharp = halves(400, 40);
    const QImage blurred = blurredImage(sharp, kBackdropBlurSigma);
    ASSERT_EQ(blurred.size(), sharp.size());
    // Far from the edge the halves keep their colour; at the edge they meet half way.
    EXPECT_LT(qGray(blurred.pixel(5, 20)), 20);
    EXPECT_GT(qGray(blurred.pixel(394, 20)), 235);
    EXPECT_NEAR(qGray(blurred.pixel(200, 20)), 128, 30);
    // Ten pixels from the edge on either side, where the sharp picture is still pure black or pure
    // white. A blur of only a few pixels would fail both checks.
    EXPECT_GT(qGray(blurred.pixel(190, 20)), 60); // spread over tens of pixels
    EXPECT_LT(qGray(blurred.pixel(210, 20)), 195);

    TempDir dir;
    const QString path = dir.file(QStringLiteral("a.png"));
    ASSERT_TRUE(sharp.save(path));
    ArtImageProvider provider(nullptr);
    const QImage first = provider.decode(path, QSize(200, 0), true);
    EXPECT_EQ(first.width(), 200);
    // With the file gone, a second decode would give a null image, so an equal picture can only be
    // the one kept from the first call.
    QFile::remove(path);
    // Kept: not decoded nor blurred again.
    EXPECT_EQ(provider.decode(path, QSize(200, 0), true), first);
    // The plain variant of the same path and width must not be answered with the blurred copy, so
    // it comes back null.
    EXPECT_TRUE(provider.decode(path, QSize(200, 0), false).isNull());
}

TEST(ArtworkController, AddressFallbackAndPlaceholder)
{
    struct Case {
        const char *name;
        const char *url;
        const char *fallback;
        int failures;      // loads that fail, one after the other
        const char *shown; // the address of the source, or "" for the placeholder
        // Compared only when something is shown. In rows that end at the placeholder the value is
        // ignored.
        bool usingFallback;
    };
    // The first row also expects the blanks around the address to be trimmed. With a fallback
    // equal to the address one failure already leads to the placeholder, since trying the same
    // address again would be pointless.
    const Case cases[] = {
        {"address", " http://h/a.png ", "http://h/b.png", 0, "http://h/a.png", false},
        {"blank address, fallback", "  ", "http://h/b.png", 0, "http://h/b.png", true},
        {"neither", "", " ", 0, "", false},
        {"failed address, fallback", "http://h/a.png", "http://h/b.png", 1, "http://h/b.png", true},
        {"both failed", "http://h/a.png", "http://h/b.png", 2, "", true},
        {"fallback equal to the address", "http://h/a.png", "http://h/a.png", 1, "", false},
        {"file address never read, fallback", "file:///etc/hosts", "http://h/b.png", 0, "http://h/b.png", true},
        {"file fallback", "http://h/a.png", "file:///etc/hosts", 1, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ArtworkController a;
        a.setPlaylistId(3);
        // Set before the address, so the fallback is already known when a blank or refused address
        // has to give way to it.
        a.setFallbackUrl(QString::fromLatin1(c.fallback));
        a.setUrl(QString::fromLatin1(c.url));
        // Each call fails whatever is shown at that moment: in "both failed" the first moves from
        // a.png to b.png, the second from b.png to the placeholder.
        for (int i = 0; i < c.failures; ++i)
            a.loadFailed();
        const QString shown = QString::fromLatin1(c.shown);
        EXPECT_EQ(a.source(), shown.isEmpty() ? QString() : artworkSource(shown, 3));
        // failed means that nothing is left to show, so it is also true when no address was ever
        // given.
        EXPECT_EQ(a.failed(), shown.isEmpty());
        if (!shown.isEmpty()) {
            EXPECT_EQ(a.usingFallback(), c.usingFallback);
        }
    }
    ArtworkController a;
    EXPECT_EQ(a.fadeDuration(), 200);
    // Reduced motion drops the fade entirely instead of shortening it.
    a.setReduceMotion(true);
    EXPECT_EQ(a.fadeDuration(), 0);
}

class ArtworkImageQml : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so that "import Torvel" finds its types when
    // the component is compiled.
    static void SetUpTestSuite() { qml_register_types_Torvel(); }
};

TEST_F(ArtworkImageQml, OneRequestWhenTheFallbackIsTheAddressAndClearingFetchesAgain)
{
    ArtFixture f;
    // Declared after the fixture and so destroyed first, together with the provider, while server
    // and folder still exist.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImageProvider(QStringLiteral("art"), new ArtImageProvider(f.cache));
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Torvel
        Item {
            property alias broken: broken
            property alias good: good
            ArtworkImage { id: broken; width: 40; height: 40; playlistId: 5
                placeholder: Component { Rectangle { objectName: "placeholder" } } }
            ArtworkImage { id: good; width: 40; height: 20; playlistId: 5; decodeWidth: 40
                placeholder: Component { Rectangle { objectName: "placeholder" } } }
        }
    )",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    // The ids inside the component cannot be seen from C++; the two aliases on the root item make
    // them reachable as properties.
    auto *broken = root->property("broken").value<QObject *>();
    auto *good = root->property("good").value<QObject *>();
    const QString missing = f.server.urlText(QStringLiteral("/missing.png"));
    broken->setProperty("fallbackUrl", missing);
    broken->setProperty("url", missing);
    good->setProperty("url", f.server.urlText(QStringLiteral("/poster.png")));

    ASSERT_TRUE(waitUntil([&] { return good->property("loaded").toBool(); }));
    // An empty source is the sign that the failure was handled. Only then does the request count
    // below show that the equal fallback was not tried.
    ASSERT_TRUE(waitUntil([&] { return broken->property("source").toString().isEmpty(); }));
    EXPECT_FALSE(broken->property("loaded").toBool());
    EXPECT_EQ(f.server.requestCount(QStringLiteral("/missing.png")), 1);
    EXPECT_EQ(f.files().size(), 1);

    const QString before = good->property("source").toString();
    const QStringList oldFiles = f.files();
    runTask(clearImageCache(*f.cache));
    // The old file is gone; the shown picture may already be stored again,
    // under a new name.
    for (const QString &name : f.files())
        EXPECT_FALSE(oldFiles.contains(name)) << name.toStdString();
    // An Image loads again only when its source changes. The address is the same, so the new
    // generation in the source is what brings the second download.
    EXPECT_NE(good->property("source").toString(), before);
    // Waits for the second request first, because loaded was already true before the clear and
    // would say nothing on its own.
    ASSERT_TRUE(waitUntil([&] { return f.server.requestCount(QStringLiteral("/poster.png")) == 2; }));
    ASSERT_TRUE(waitUntil([&] { return good->property("loaded").toBool() && f.files().size() == 1; }));
}
