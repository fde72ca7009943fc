// The home hero in a real window over the sample page of hand-made items,
// the autoplay on hand-moved timers: one item has no controls, dots or
// timer; two alternate every 8 s with Previous and Next enabled within the
// list; the pointer over the hero or the focus on one of its buttons holds
// the page; reduce motion stops the timer at once and makes the buttons
// jump; a shorter list keeps the index within it and a list of the same
// length keeps index and timer. The poster shows from 720 wide; a page
// without a backdrop shows the blurred poster, and without that the name
// gradient under the initials. The dots are announced "n of m". Screenshots
// at 1280 and 719 wide and on a television, of movie and series pages, in
// English, French and Arabic.

#include "frame/images/art_image_provider.h"
#include "frame/images/image_cache.h"
#include "frame/images/image_file_service.h"
#include "frame/images/image_providers.h"
#include "ui/home/hero_carousel.h"
#include "ui/home/hero_rules.h"
#include "ui/kit/ui_services.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/manual_key_timers.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include "data/item_key.h"

#include <QBuffer>
#include <QPainter>
#include <QPointer>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

// A namespace of its own: the window tests compile in batches.
namespace torvel::hero_test {
namespace {

using test::inLanguage;
using test::must;
using test::ProbedItem;
using test::UiHarness;
using test::UiProbe;

struct HeroLanguage {
    const char *code;
    bool mirrored;
    const char *newMovie;
    const char *newSeries;
    const char *play;
    const char *open;
    const char *moreInfo;
    const char *previous;
    const char *dotTwoOfSix;
};
const HeroLanguage kHeroLanguages[] = {
    {"en", false, "New movie", "New series", "Play", "Open", "More info", "Previous page", "2 of 6"},
    {"fr", false, "Nouveau film", "Nouvelle série", "Lire", "Ouvrir", "Plus d'infos", "Page précédente", "2 sur 6"},
    {"ar", true, "فيلم جديد", "مسلسل جديد", "تشغيل", "فتح", "مزيد من المعلومات", "الصفحة السابقة", "2 من 6"},
};

QString heroPlain(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{2066}-\\x{2069}]")));
}

QString heroText(const UiProbe &probe, const QString &key)
{
    const ProbedItem *item = probe.find(key);
    return item && item->text ? heroPlain(*item->text) : QString();
}

bool heroShown(const UiProbe &probe, const QString &key)
{
    const ProbedItem *item = probe.find(key);
    return item && item->visible;
}

// A picture with a diagonal of two colours and a few discs, as PNG.
QByteArray heroPicture(QSize size, QColor from, QColor to)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(image.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 90));
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(size.width() * (0.2 + 0.2 * i), size.height() * (0.3 + 0.1 * i)), size.height() / 6.0,
                      size.height() / 6.0);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The pictures on loopback, fresh for an hour; "/missing.png" answers 404.
struct HeroArtServer {
    test::TestHttpServer server;
    HeroArtServer()
    {
        const auto picture = [](QSize size, QColor from, QColor to) {
            return test::TestResponse::text(200, heroPicture(size, from, to), "image/png")
                .withHeader("Cache-Control", "max-age=3600");
        };
        server.route(QStringLiteral("/poster-a.png"), picture({200, 300}, QColor(40, 70, 160), QColor(230, 120, 60)));
        server.route(QStringLiteral("/poster-b.png"), picture({200, 300}, QColor(20, 120, 90), QColor(240, 210, 90)));
        server.route(QStringLiteral("/backdrop.png"), picture({640, 300}, QColor(90, 40, 120), QColor(250, 170, 120)));
    }
    QString url(const char *path) const { return server.urlText(QLatin1String(path)); }
    QStringList pictures() const { return {url("/poster-a.png"), url("/poster-b.png"), url("/backdrop.png")}; }
};

Movie heroSampleMovie(const char *key, const char *name, std::optional<QString> poster, const char *plot = nullptr)
{
    MovieInfo info;
    if (plot)
        info.plot = QString::fromUtf8(plot);
    return Movie({.playlistId = 1,
                  .key = parseItemKey(QStringLiteral("u:") + QLatin1String(key)),
                  .name = QString::fromUtf8(name),
                  .poster = std::move(poster),
                  .rating = 7.46,
                  .year = 2021,
                  .info = info});
}

Series heroSampleSeries(const char *key, const char *name, std::optional<QString> cover,
                        std::optional<QString> backdrop, const char *plot = nullptr)
{
    return Series({.playlistId = 1,
                   .key = parseItemKey(QStringLiteral("u:") + QLatin1String(key)),
                   .name = QString::fromUtf8(name),
                   .cover = std::move(cover),
                   .backdrop = std::move(backdrop),
                   .rating = 8.2,
                   .year = 2019,
                   .plot = plot ? std::optional<QString>(QString::fromUtf8(plot)) : std::nullopt});
}

// Six pages: M S M S M S. The second series has only its cover (the page
// shows it blurred); the third's cover fails (the page shows the gradient).
QList<HomeHeroItem> heroSixItems(const HeroArtServer &art)
{
    const char *plot = "A desert planet, a noble family and the spice that everyone wants. Betrayal follows them "
                       "across the dunes.";
    std::vector<Movie> movies{heroSampleMovie("dune", "Dune", art.url("/poster-a.png"), plot),
                              heroSampleMovie("arrival", "Arrival", art.url("/poster-b.png")),
                              heroSampleMovie("quiet", "الرحلة الطويلة", art.url("/poster-a.png"),
                                              "قصة عائلة تعبر الصحراء بحثا عن بيت جديد.")};
    std::vector<Series> series{heroSampleSeries("harbour", "Harbour Lights", art.url("/poster-b.png"),
                                                art.url("/backdrop.png"),
                                                "A lighthouse keeper finds a message in a bottle."),
                               heroSampleSeries("coast", "The Coast", art.url("/poster-a.png"), std::nullopt),
                               heroSampleSeries("lost", "Lost Signals", art.url("/missing.png"), std::nullopt)};
    return heroItemsFrom(movies, series);
}

QList<HomeHeroItem> heroPlainItems(int count)
{
    std::vector<Movie> movies;
    for (int i = 0; i < count; ++i)
        movies.push_back(heroSampleMovie(QStringLiteral("p%1").arg(i).toLatin1().constData(),
                                         QStringLiteral("Film %1").arg(i + 1).toUtf8().constData(), std::nullopt));
    return heroItemsFrom(movies, {});
}

QVariant heroValue(const QList<HomeHeroItem> &items) { return HeroCarousel::itemsValue(items); }

HeroCarousel *carouselOf(QQuickItem *sample)
{
    auto *hero = sample ? sample->property("hero").value<QQuickItem *>() : nullptr;
    return hero ? qobject_cast<HeroCarousel *>(hero->property("carousel").value<QObject *>()) : nullptr;
}

// The page view shows page `index` (its left edge at the hero's).
bool showsPage(UiHarness &ui, int index)
{
    const ProbedItem *page = UiProbe(ui.window()).find(QStringLiteral("home-hero-page-%1").arg(index));
    return page && std::abs(page->rect.left()) < 0.5;
}

void clickKey(UiHarness &ui, const char *key)
{
    const ProbedItem &item = must(UiProbe(ui.window()), key);
    QTest::mouseClick(ui.window(), Qt::LeftButton, {}, item.rect.center().toPoint());
}

bool buttonEnabled(UiHarness &ui, const char *key)
{
    QQuickItem *item = UiProbe(ui.window()).item(QString::fromLatin1(key));
    return item && item->isEnabled();
}

// The hero's timers and the window with the sample; the art provider of
// the application loads the pictures.
struct HeroWindow {
    // They outlive the items that the harness's window deletes later.
    static test::ManualKeyTimers &timers()
    {
        static test::ManualKeyTimers t;
        return t;
    }
    test::TempDir folder;
    UiHarness ui;
    QPointer<QQuickItem> sample;

    explicit HeroWindow(const char *language = "en", FormFactor formFactor = FormFactor::desktop)
        : ui(inLanguage(language, {.formFactor = formFactor,
                                   .location = QStringLiteral("/about"),
                                   .overrides = {keyLayerTimersProvider().overrideWithValue(
                                       std::make_shared<KeyTimerFactory>(timers().factory()))}}))
    {
        // A cache of its own: the pictures of other runs at the same
        // loopback address are not these.
        const auto service = ui.container().read(imageFileServiceProvider());
        ImageCacheConfig config;
        config.directory = folder.file(QStringLiteral("torvelImages"));
        config.recordFile = folder.file(QStringLiteral("torvelImages.json"));
        auto cache = std::make_shared<ImageCache>(
            config, [service](QUrl u, HttpHeaders h) { return service->get(std::move(u), std::move(h)); });
        ui.engine().addImageProvider(QStringLiteral("art"), new ArtImageProvider(cache));
        pictureCache = cache;
        sample = test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/home/HeroSample.qml"));
    }
    std::shared_ptr<ImageCache> pictureCache;
    HeroCarousel *carousel() const { return carouselOf(sample); }
    // Stores the pictures before the pages ask for them: two requests of one
    // address at once would both store it, and the second store takes the
    // first one's file away before it is decoded.
    void warm(const QStringList &pictures)
    {
        for (const QString &address : pictures)
            test::runTask(pictureCache->file(QUrl(address), {}));
    }
    void show(const QList<HomeHeroItem> &items)
    {
        sample->setProperty("items", heroValue(items));
        ui.settle();
    }
    // The failing picture's one line in the log, then forgotten.
    void waitForMissingPicture()
    {
        EXPECT_TRUE(test::waitUntil([&] {
            for (const QString &line : ui.warnings()) {
                if (!line.contains(QStringLiteral("The server answered 404")))
                    return false;
            }
            return !ui.warnings().isEmpty();
        })) << ui.warnings().join('\n').toStdString();
        ui.clearWarnings();
    }
    // The pointer off the hero and the focus on the page, for a picture
    // without the last click's hover and focus.
    void rest()
    {
        QTest::mouseMove(ui.window(), QPoint(ui.window()->width() / 2, ui.window()->height() - 10));
        sample->forceActiveFocus();
        ui.settle();
    }
    void waitStill()
    {
        ASSERT_TRUE(test::waitUntil([&] { return !carousel()->moving(); }));
        ui.settle();
    }
};

TEST(HomeHero, AutoplayAlternatesUnlessHeldAndStopsUnderReduceMotion)
{
    HeroWindow w;
    ASSERT_TRUE(w.sample);
    HeroCarousel *carousel = w.carousel();
    ASSERT_TRUE(carousel);

    // No items: an empty box of the hero's height.
    {
        UiProbe probe(w.ui.window());
        EXPECT_DOUBLE_EQ(must(probe, "home-hero").rect.height(), 300);
        EXPECT_FALSE(heroShown(probe, "home-hero-text"));
        EXPECT_FALSE(carousel->autoplayRunning());
    }

    // One item: no controls, no dots, no timer, nothing to swipe to.
    w.show(heroPlainItems(1));
    {
        UiProbe probe(w.ui.window());
        EXPECT_TRUE(heroShown(probe, "hero-primary"));
        EXPECT_FALSE(heroShown(probe, "hero-controls"));
        EXPECT_FALSE(heroShown(probe, "hero-dot-0"));
        EXPECT_FALSE(probe.item(QStringLiteral("home-hero-pages"))->property("interactive").toBool());
    }
    EXPECT_FALSE(carousel->autoplayRunning());
    HeroWindow::timers().advance(kHeroAutoplayMs * 2);
    EXPECT_EQ(carousel->currentIndex(), 0);

    // Two: the controls and dots; every 8 s the other page.
    w.show(heroPlainItems(2));
    EXPECT_TRUE(carousel->autoplayRunning());
    {
        UiProbe probe(w.ui.window());
        EXPECT_TRUE(heroShown(probe, "hero-controls"));
        EXPECT_TRUE(heroShown(probe, "hero-dot-1"));
        EXPECT_DOUBLE_EQ(probe.find(QStringLiteral("hero-dot-0"))->rect.width(), 24 + 4) << "the current dot";
        EXPECT_DOUBLE_EQ(probe.find(QStringLiteral("hero-dot-1"))->rect.width(), 8 + 4);
    }
    EXPECT_FALSE(buttonEnabled(w.ui, "hero-previous")) << "Previous on the first page";
    EXPECT_TRUE(buttonEnabled(w.ui, "hero-next"));
    HeroWindow::timers().advance(kHeroAutoplayMs - 1);
    EXPECT_EQ(carousel->currentIndex(), 0);
    HeroWindow::timers().advance(1);
    EXPECT_EQ(carousel->currentIndex(), 1);
    EXPECT_TRUE(carousel->moving()) << "animated without reduce motion";
    w.waitStill();
    EXPECT_TRUE(showsPage(w.ui, 1));
    EXPECT_TRUE(buttonEnabled(w.ui, "hero-previous"));
    EXPECT_FALSE(buttonEnabled(w.ui, "hero-next")) << "Next on the last page";
    EXPECT_TRUE(heroShown(UiProbe(w.ui.window()), "u:p1#1")) << "the second item's text block";
    EXPECT_FALSE(heroShown(UiProbe(w.ui.window()), "u:p0#0"));
    HeroWindow::timers().advance(kHeroAutoplayMs);
    EXPECT_EQ(carousel->currentIndex(), 0) << "round to the first";
    w.waitStill();
    EXPECT_TRUE(showsPage(w.ui, 0));

    // The pointer resting over the hero holds the page; leaving lets it go.
    const QRectF heroRect = must(UiProbe(w.ui.window()), "home-hero").rect;
    QTest::mouseMove(w.ui.window(), heroRect.center().toPoint() + QPoint(0, -60));
    w.ui.settle();
    ASSERT_TRUE(carousel->hovered());
    HeroWindow::timers().advance(kHeroAutoplayMs * 2);
    EXPECT_EQ(carousel->currentIndex(), 0);
    EXPECT_TRUE(carousel->autoplayRunning()) << "the tick only checks";
    QTest::mouseMove(w.ui.window(), QPoint(int(heroRect.center().x()), int(heroRect.bottom()) + 200));
    w.ui.settle();
    ASSERT_FALSE(carousel->hovered());
    HeroWindow::timers().advance(kHeroAutoplayMs);
    EXPECT_EQ(carousel->currentIndex(), 1);
    w.waitStill();

    // The focus on one of its buttons holds it too.
    UiProbe(w.ui.window()).item(QStringLiteral("hero-previous"))->forceActiveFocus();
    ASSERT_TRUE(carousel->focusedWithin());
    HeroWindow::timers().advance(kHeroAutoplayMs * 2);
    EXPECT_EQ(carousel->currentIndex(), 1);
    w.sample->forceActiveFocus();
    ASSERT_FALSE(carousel->focusedWithin());
    HeroWindow::timers().advance(kHeroAutoplayMs);
    EXPECT_EQ(carousel->currentIndex(), 0);
    w.waitStill();

    // Reduce motion: the timer stops at once, the buttons jump; off again,
    // the autoplay resumes.
    w.ui.writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("true"));
    w.ui.settle();
    EXPECT_FALSE(carousel->autoplayRunning());
    clickKey(w.ui, "hero-next");
    EXPECT_EQ(carousel->currentIndex(), 1);
    EXPECT_FALSE(carousel->moving()) << "a jump";
    w.ui.settle();
    EXPECT_TRUE(showsPage(w.ui, 1));
    w.sample->forceActiveFocus();
    QTest::mouseMove(w.ui.window(), QPoint(int(heroRect.center().x()), int(heroRect.bottom()) + 200));
    HeroWindow::timers().advance(kHeroAutoplayMs * 2);
    EXPECT_EQ(carousel->currentIndex(), 1);
    w.ui.writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("false"));
    w.ui.settle();
    EXPECT_TRUE(carousel->autoplayRunning());
    HeroWindow::timers().advance(kHeroAutoplayMs);
    EXPECT_EQ(carousel->currentIndex(), 0);
    w.waitStill();
    EXPECT_TRUE(w.ui.warnings().isEmpty()) << w.ui.warnings().join('\n').toStdString();
}

TEST(HomeHero, ListChangesKeepTheIndexWithinTheListAndTheSameLengthKeepsTheTimer)
{
    HeroWindow w;
    ASSERT_TRUE(w.sample);
    HeroCarousel *carousel = w.carousel();
    ASSERT_TRUE(carousel);
    w.show(heroPlainItems(6));
    w.ui.writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("true"));
    w.ui.settle();
    for (int i = 0; i < 4; ++i)
        clickKey(w.ui, "hero-next");
    w.ui.settle();
    ASSERT_EQ(carousel->currentIndex(), 4);
    ASSERT_TRUE(showsPage(w.ui, 4));
    w.ui.writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("false"));
    w.sample->forceActiveFocus();
    QTest::mouseMove(w.ui.window(), QPoint(640, 600));
    w.ui.settle();
    ASSERT_FALSE(carousel->hovered());

    // From 6 items to 2 on page 5: page 2 shows, and the timer starts anew.
    HeroWindow::timers().advance(kHeroAutoplayMs / 2);
    w.show(heroPlainItems(2));
    EXPECT_EQ(carousel->currentIndex(), 1);
    EXPECT_TRUE(showsPage(w.ui, 1));
    EXPECT_TRUE(heroShown(UiProbe(w.ui.window()), "u:p1#1"));
    HeroWindow::timers().advance(kHeroAutoplayMs / 2);
    EXPECT_EQ(carousel->currentIndex(), 1) << "restarted with the new length";
    HeroWindow::timers().advance(kHeroAutoplayMs / 2);
    EXPECT_EQ(carousel->currentIndex(), 0);
    w.waitStill();

    // The same length with other items: the index and the timer stay.
    HeroWindow::timers().advance(kHeroAutoplayMs / 2);
    QList<HomeHeroItem> other = heroPlainItems(3).mid(1);
    w.show(other);
    EXPECT_EQ(carousel->currentIndex(), 0);
    EXPECT_TRUE(showsPage(w.ui, 0));
    EXPECT_TRUE(heroShown(UiProbe(w.ui.window()), "u:p1#0")) << "the new first item";
    HeroWindow::timers().advance(kHeroAutoplayMs / 2);
    EXPECT_EQ(carousel->currentIndex(), 1) << "the timer ran on";
    w.waitStill();

    // A list that is emptied leaves an empty box.
    w.show({});
    EXPECT_EQ(carousel->currentIndex(), 0);
    EXPECT_FALSE(carousel->autoplayRunning());
    EXPECT_FALSE(heroShown(UiProbe(w.ui.window()), "home-hero-text"));
}

// The page's text block, its poster (none when hidden) and the hero's rect.
struct HeroGeometry {
    QRectF hero, text;
    std::optional<QRectF> poster;
};
HeroGeometry heroGeometry(const UiProbe &probe, const QString &key, int index)
{
    HeroGeometry g{must(probe, "home-hero").rect, must(probe, "home-hero-text").rect, std::nullopt};
    if (const ProbedItem *p = probe.find(QStringLiteral("poster:%1#%2").arg(key).arg(index)); p && p->visible)
        g.poster = p->rect;
    return g;
}

TEST(HomeHero, LayoutArtworkFallbacksAndAnnouncementsInEachLanguage)
{
    HeroArtServer art;
    QStringList shots;
    for (const HeroLanguage &language : kHeroLanguages) {
        SCOPED_TRACE(language.code);
        for (const FormFactor form : {FormFactor::desktop, FormFactor::tv}) {
            const bool tv = form == FormFactor::tv;
            HeroWindow w(language.code, form);
            ASSERT_TRUE(w.sample);
            HeroCarousel *carousel = w.carousel();
            ASSERT_TRUE(carousel);
            w.ui.writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("true"));
            w.warm(art.pictures());
            w.show(heroSixItems(art));
            ASSERT_EQ(carousel->count(), 6);
            const QString suffix = QString::fromLatin1(language.code) + (tv ? QStringLiteral("-tv") : QString());

            // The pictures of the pages and posters that load have loaded.
            ASSERT_TRUE(test::waitUntil([&] {
                UiProbe probe(w.ui.window());
                QQuickItem *page = probe.item(QStringLiteral("home-hero-page-0-poster"));
                QQuickItem *poster = probe.item(QStringLiteral("poster:u:dune#0-art"));
                return page && poster && page->property("loaded").toBool() && poster->property("loaded").toBool();
            }));
            // The failing cover's poster says so in the log, and nowhere else.
            w.waitForMissingPicture();
            w.ui.settle();
            {
                UiProbe probe(w.ui.window());
                const HeroGeometry g = heroGeometry(probe, QStringLiteral("u:dune"), 0);
                EXPECT_DOUBLE_EQ(g.hero.height(), tv ? 360 : 300);
                ASSERT_TRUE(g.poster);
                const qreal ph = (tv ? 360 : 300) - 96;
                EXPECT_DOUBLE_EQ(g.poster->height(), ph);
                EXPECT_DOUBLE_EQ(g.poster->width(), ph * 2 / 3);
                EXPECT_DOUBLE_EQ(g.poster->bottom(), g.hero.bottom() - 32);
                EXPECT_DOUBLE_EQ(g.text.bottom(), g.hero.bottom() - 32);
                if (language.mirrored) {
                    EXPECT_DOUBLE_EQ(g.poster->left(), g.hero.left() + 24) << "the poster at the left";
                    EXPECT_DOUBLE_EQ(g.text.right(), g.hero.right() - 24);
                } else {
                    EXPECT_DOUBLE_EQ(g.poster->right(), g.hero.right() - 24);
                    EXPECT_DOUBLE_EQ(g.text.left(), g.hero.left() + 24);
                }
                EXPECT_DOUBLE_EQ(g.text.width(), 640);
                // The picture takes the frame's rounded corners: a corner
                // pixel is not the picture seen 8 pixels further in, while
                // along its straight edges the picture reaches the border.
                {
                    const QImage frame = w.ui.window()->grabWindow();
                    const QRectF art = must(probe, "poster:u:dune#0-art").rect;
                    struct Corner {
                        QPointF at, inward;
                    };
                    for (const Corner &k : {Corner{art.topLeft() + QPointF(1, 1), {1, 1}},
                                            Corner{art.topRight() + QPointF(-2, 1), {-1, 1}},
                                            Corner{art.bottomLeft() + QPointF(1, -2), {1, -1}},
                                            Corner{art.bottomRight() + QPointF(-2, -2), {-1, -1}}}) {
                        const QColor corner = test::pixelAt(frame, k.at);
                        const QColor inside = test::pixelAt(frame, k.at + 8 * k.inward);
                        EXPECT_GT(test::colorDistance(corner, inside), 60)
                            << "a square corner at " << k.at.x() << "," << k.at.y();
                    }
                    const QPointF edge(art.left() + 1, art.center().y());
                    EXPECT_LT(
                        test::colorDistance(test::pixelAt(frame, edge), test::pixelAt(frame, edge + QPointF(8, 0))), 40)
                        << "the picture reaches its edge";
                }
                // The picture and the initials that stand in for it round
                // their corners alike (16), so nothing changes shape when
                // the picture loads.
                for (const char *part : {"poster:u:dune#0-art", "poster:u:dune#0-placeholder"}) {
                    QQuickItem *item = probe.item(QString::fromLatin1(part));
                    ASSERT_TRUE(item) << part;
                    EXPECT_EQ(item->property("radius").toReal(), 16) << part;
                }
                EXPECT_EQ(heroText(probe, "u:dune#0-badge-label"), QString::fromUtf8(language.newMovie));
                EXPECT_EQ(heroText(probe, "u:dune#0-title"), QStringLiteral("Dune"));
                EXPECT_EQ(heroText(probe, "u:dune#0-year-label"), QStringLiteral("2021"));
                EXPECT_EQ(heroText(probe, "u:dune#0-rating-label"), QStringLiteral("7.5"));
                EXPECT_TRUE(heroShown(probe, "u:dune#0-description"));
                EXPECT_EQ(heroText(probe, "hero-primary-label"), QString::fromUtf8(language.play));
                EXPECT_EQ(heroText(probe, "hero-info-label"), QString::fromUtf8(language.moreInfo));
                EXPECT_TRUE(heroShown(probe, "hero-controls"));
                // Previous, the dots and Next from the start side.
                const QRectF previous = must(probe, "hero-previous").rect;
                const QRectF next = must(probe, "hero-next").rect;
                const QRectF first = must(probe, "hero-dot-0").rect;
                const QRectF second = must(probe, "hero-dot-1").rect;
                EXPECT_EQ(previous.center().x() > next.center().x(), language.mirrored);
                EXPECT_EQ(first.center().x() > second.center().x(), language.mirrored) << "dots in reading order";
                EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
                EXPECT_EQ(probe.focusKey() == QStringLiteral("hero-primary"), tv)
                    << "Play takes the first focus on a television only";
                shots << test::saveScreenshot(w.ui.window(), QStringLiteral("home-hero-movie-%1").arg(suffix));
            }

            // A series page: Open, no More info; the dot announced "2 of 6".
            clickKey(w.ui, "hero-next");
            w.ui.settle();
            ASSERT_EQ(carousel->currentIndex(), 1);
            {
                UiProbe probe(w.ui.window());
                EXPECT_EQ(heroText(probe, "u:harbour#1-badge-label"), QString::fromUtf8(language.newSeries));
                EXPECT_EQ(heroText(probe, "hero-primary-label"), QString::fromUtf8(language.open));
                EXPECT_FALSE(heroShown(probe, "hero-info"));
                QQuickItem *dot = probe.item(QStringLiteral("hero-dot-1"));
                ASSERT_TRUE(dot);
                EXPECT_EQ(QQmlProperty(dot, QStringLiteral("Accessible.name"), qmlContext(dot)).read().toString(),
                          QString::fromUtf8(language.dotTwoOfSix));
                EXPECT_TRUE(QQmlProperty(dot, QStringLiteral("Accessible.selected"), qmlContext(dot)).read().toBool());
                QQuickItem *other = probe.item(QStringLiteral("hero-dot-0"));
                EXPECT_FALSE(
                    QQmlProperty(other, QStringLiteral("Accessible.selected"), qmlContext(other)).read().toBool());
                w.rest();
                shots << test::saveScreenshot(w.ui.window(), QStringLiteral("home-hero-series-%1").arg(suffix));
            }
            if (tv)
                continue;

            // A series without a backdrop: its poster blurred fills the page.
            clickKey(w.ui, "hero-next");
            clickKey(w.ui, "hero-next");
            ASSERT_EQ(carousel->currentIndex(), 3);
            ASSERT_TRUE(test::waitUntil([&] {
                QQuickItem *blurred = UiProbe(w.ui.window()).item(QStringLiteral("home-hero-page-3-poster"));
                return blurred && blurred->property("loaded").toBool();
            }));
            EXPECT_FALSE(heroShown(UiProbe(w.ui.window()), "home-hero-page-3-image"));
            EXPECT_TRUE(UiProbe(w.ui.window())
                            .item(QStringLiteral("home-hero-page-3-poster"))
                            ->property("source")
                            .toString()
                            .contains(QStringLiteral("blur")));
            // And one whose poster fails: the gradient, the initials on the poster.
            clickKey(w.ui, "hero-next");
            clickKey(w.ui, "hero-next");
            ASSERT_EQ(carousel->currentIndex(), 5);
            w.waitForMissingPicture();
            w.ui.settle();
            {
                UiProbe probe(w.ui.window());
                EXPECT_TRUE(heroShown(probe, "home-hero-page-5-gradient"));
                EXPECT_FALSE(probe.item(QStringLiteral("home-hero-page-5-poster"))->property("loaded").toBool());
                EXPECT_TRUE(heroShown(probe, "poster:u:lost#5-placeholder"));
                w.rest();
                shots << test::saveScreenshot(w.ui.window(), QStringLiteral("home-hero-fallback-%1").arg(suffix));
            }

            // 720 wide: the 136-wide poster; 719: none, the text 24 from the start.
            w.ui.window()->resize(720, 720);
            w.sample->setWidth(720);
            w.ui.settle();
            {
                UiProbe probe(w.ui.window());
                const HeroGeometry g = heroGeometry(probe, QStringLiteral("u:lost"), 5);
                ASSERT_TRUE(g.poster);
                EXPECT_DOUBLE_EQ(g.poster->width(), 136);
                EXPECT_DOUBLE_EQ(g.poster->height(), 204);
                EXPECT_DOUBLE_EQ(g.hero.height(), 300);
                EXPECT_DOUBLE_EQ(g.text.width(), 720 - 24 - 136 - 56);
            }
            w.ui.window()->resize(719, 720);
            w.sample->setWidth(719);
            w.ui.settle();
            {
                UiProbe probe(w.ui.window());
                const HeroGeometry g = heroGeometry(probe, QStringLiteral("u:lost"), 5);
                EXPECT_FALSE(g.poster);
                EXPECT_DOUBLE_EQ(g.text.width(), 640);
                if (language.mirrored)
                    EXPECT_DOUBLE_EQ(g.text.right(), g.hero.right() - 24);
                else
                    EXPECT_DOUBLE_EQ(g.text.left(), g.hero.left() + 24);
                clickKey(w.ui, "hero-previous");
                clickKey(w.ui, "hero-previous");
                clickKey(w.ui, "hero-previous");
                clickKey(w.ui, "hero-previous");
                clickKey(w.ui, "hero-previous");
                w.ui.settle();
                w.rest();
                shots << test::saveScreenshot(w.ui.window(), QStringLiteral("home-hero-719-%1").arg(suffix));
            }
            EXPECT_TRUE(w.ui.warnings().isEmpty()) << w.ui.warnings().join('\n').toStdString();
        }
    }
    for (const QString &shot : shots)
        EXPECT_FALSE(shot.isEmpty());
}

// Runs `body` in a fresh hero window under reduce motion, in English and in
// Arabic, on a desktop and on a television.
template <typename Body>
void inEachMirroringAndForm(Body body)
{
    for (const char *code : {"en", "ar"}) {
        for (const FormFactor form : {FormFactor::desktop, FormFactor::tv}) {
            SCOPED_TRACE(std::string(code) + (form == FormFactor::tv ? " tv" : " desktop"));
            HeroWindow w(code, form);
            ASSERT_TRUE(w.sample);
            w.ui.writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("true"));
            body(w, QLatin1String(code) == QLatin1String("ar"), form);
        }
    }
}

// Where the glyphs of a text item lie in the window: its content width at
// the side its effective alignment gives.
QRectF paintedText(QQuickItem *text)
{
    const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
    const qreal painted = std::min(box.width(), text->property("contentWidth").toReal());
    const int align = text->property("effectiveHorizontalAlignment").toInt();
    if (align == Qt::AlignRight)
        return QRectF(box.right() - painted, box.top(), painted, box.height());
    if (align == Qt::AlignHCenter)
        return QRectF(box.center().x() - painted / 2, box.top(), painted, box.height());
    return QRectF(box.left(), box.top(), painted, box.height());
}

// The badge and the title stand at the start side of the text block in
// both mirrorings, whatever the title's own script: a Latin title on an
// Arabic page at the right like the chips, an Arabic one on an English page
// at the left.
TEST(HomeHero, BadgeAndTitleStandAtTheBlocksStartSide)
{
    HeroArtServer art;
    inEachMirroringAndForm([&](HeroWindow &w, bool mirrored, FormFactor) {
        w.show(heroSixItems(art));
        // Dune (Latin, first page) and the Arabic title of the fifth.
        for (const auto &[index, key] : {std::pair{0, "u:dune"}, std::pair{4, "u:quiet"}}) {
            SCOPED_TRACE(key);
            while (w.carousel()->currentIndex() < index)
                clickKey(w.ui, "hero-next");
            w.ui.settle();
            UiProbe probe(w.ui.window());
            const QString block = QStringLiteral("%1#%2").arg(QLatin1String(key)).arg(index);
            const QRectF info = must(probe, qPrintable(block)).rect;
            const QRectF badge = must(probe, qPrintable(block + QStringLiteral("-badge"))).rect;
            QQuickItem *titleItem = probe.item(block + QStringLiteral("-title"));
            ASSERT_TRUE(titleItem);
            const QRectF title = paintedText(titleItem);
            ASSERT_GT(title.width(), 0);
            ASSERT_LT(title.width(), info.width() / 2) << "a short title";
            ASSERT_LT(badge.width(), info.width() / 2);
            if (mirrored) {
                EXPECT_NEAR(badge.right(), info.right(), 0.5) << "the badge at the right";
                EXPECT_NEAR(title.right(), info.right(), 0.5) << "the title at the right";
            } else {
                EXPECT_NEAR(badge.left(), info.left(), 0.5) << "the badge at the left";
                EXPECT_NEAR(title.left(), info.left(), 0.5) << "the title at the left";
            }
            // The chips stand at the same side.
            const QRectF year = must(probe, qPrintable(block + QStringLiteral("-year"))).rect;
            EXPECT_NEAR(mirrored ? year.right() : year.left(), mirrored ? info.right() : info.left(), 0.5);
        }
        // The failing cover of the last series says so in the log.
        w.waitForMissingPicture();
    });
}

// Return on Next up to the last page disables Next under the focus: the
// focus goes to Previous with its ring, and back on the first page to Next.
TEST(HomeHero, TheFocusStaysOnAPageButtonWithItsRingAtEitherEnd)
{
    inEachMirroringAndForm([&](HeroWindow &w, bool mirrored, FormFactor form) {
        w.show(heroPlainItems(3));
        HeroCarousel *carousel = w.carousel();
        ASSERT_TRUE(carousel);
        if (form == FormFactor::desktop)
            UiProbe(w.ui.window()).item(QStringLiteral("hero-primary"))->forceActiveFocus();
        w.ui.settle();
        ASSERT_EQ(UiProbe(w.ui.window()).focusKey(), QStringLiteral("hero-primary"));
        test::KeyScript keys(w.ui.window());
        const QString forward = mirrored ? QStringLiteral("Left") : QStringLiteral("Right");
        for (int i = 0; i < 4 && UiProbe(w.ui.window()).focusKey() != u"hero-next"; ++i) {
            keys.send(forward);
            w.ui.settle();
        }
        ASSERT_EQ(UiProbe(w.ui.window()).focusKey(), QStringLiteral("hero-next"));
        const auto ringShown = [&](const char *key) {
            QQuickItem *item = UiProbe(w.ui.window()).item(QString::fromLatin1(key));
            return item && item->hasActiveFocus() && item->property("showFocused").toBool() && item->isEnabled() &&
                   item->isVisible();
        };
        keys.send(QStringLiteral("Return"));
        w.ui.settle();
        EXPECT_EQ(carousel->currentIndex(), 1);
        EXPECT_TRUE(ringShown("hero-next")) << "the middle page keeps Next";
        keys.send(QStringLiteral("Return"));
        w.ui.settle();
        ASSERT_EQ(carousel->currentIndex(), 2);
        EXPECT_FALSE(buttonEnabled(w.ui, "hero-next"));
        EXPECT_EQ(UiProbe(w.ui.window()).focusKey(), QStringLiteral("hero-previous"));
        EXPECT_TRUE(ringShown("hero-previous"));
        EXPECT_TRUE(carousel->focusedWithin()) << "the autoplay stays held";
        EXPECT_FALSE(test::saveScreenshot(w.ui.window(), QStringLiteral("home-hero-last-page-%1%2")
                                                             .arg(mirrored ? "ar" : "en")
                                                             .arg(form == FormFactor::tv ? "-tv" : ""))
                         .isEmpty());
        keys.send(QStringLiteral("Return Return"));
        w.ui.settle();
        ASSERT_EQ(carousel->currentIndex(), 0);
        EXPECT_EQ(UiProbe(w.ui.window()).focusKey(), QStringLiteral("hero-next"));
        EXPECT_TRUE(ringShown("hero-next"));
    });
}

} // namespace
} // namespace torvel::hero_test
