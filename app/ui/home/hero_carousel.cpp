/*
 * Turns home hero items into values QML can draw, and keeps the current page, autoplay and page
 * moves in step with a view owned by QML. Input arrives through property setters; once the
 * component is complete, restartAutoplay() arms a timer whose ticks go through goToPage(), as the
 * buttons do. goToPage() sets the index first and then moves the view's contentX, while a swipe
 * moves the view first and reports back through pageSettled(). Playback and navigation use the
 * container found at completion, and dispose() ends both the timer and the waits.
 */
#include "ui/home/hero_carousel.h"

#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "player/player_controller.h"
#include "player/player_providers.h"
#include "sources/details_repository.h"
#include "sources/xtream_client_pool.h"
#include "ui/focus/focus_collection.h"
#include "ui/kit/ui_services.h"
#include "ui/library/continue_watching.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"

#include <QPropertyAnimation>
#include <QQuickWindow>

namespace torvel {

// ---- values for QML ---------------------------------------------------------------

HeroItemView HeroItemView::of(const HomeHeroItem &item)
{
    HeroItemView v;
    v.movie = item.isMovie();
    v.title = item.title();
    // The direction comes from the title's own text, so a title can run against the interface
    // language.
    v.titleRightToLeft = textDirectionOf(v.title) == Qt::RightToLeft;
    v.posterUrl = item.posterText().value_or(QString()).trimmed();
    v.backdropUrl = item.backdropText().value_or(QString()).trimmed();
    const QString year = heroYearText(item);
    // Isolating an empty string would add marks and make it non-empty, so the empty case is kept
    // apart for QML to test.
    v.yearText = year.isEmpty() ? QString() : isolateLtr(year);
    const QString rating = heroRatingText(item);
    v.ratingText = rating.isEmpty() ? QString() : isolateLtr(rating);
    v.description = item.description().value_or(QString());
    v.descriptionRightToLeft = textDirectionOf(v.description) == Qt::RightToLeft;
    v.keyText = item.keyText();
    v.kindIcon = v.movie ? QStringLiteral("movie") : QStringLiteral("series");
    // The item is copied once and then shared, so copies of this value passing through QVariant
    // keep the same source for the actions.
    v.source = std::make_shared<const HomeHeroItem>(item);
    return v;
}

bool HeroItemView::operator==(const HeroItemView &o) const
{
    // The pointers differ whenever a list is rebuilt, so equal contents count as the same source;
    // setItems() relies on this to ignore a reload that changed nothing. The direction flags and
    // the icon are left out because of() derives them from fields compared here.
    const bool sameSource = source == o.source || (source && o.source && *source == *o.source);
    return sameSource && movie == o.movie && title == o.title && posterUrl == o.posterUrl &&
           backdropUrl == o.backdropUrl && yearText == o.yearText && ratingText == o.ratingText &&
           description == o.description && keyText == o.keyText;
}

// ---- the actions' flows -------------------------------------------------------------

namespace {

// Everything the playback coroutine needs, held by value so that it lasts across the suspension.
// The player is only a weak reference, so a waiting start does not keep it in existence.
struct HeroPlayInputs {
    std::shared_ptr<DetailsRepository> details;
    std::shared_ptr<XtreamClientPool> pool;
    std::weak_ptr<PlayerController> player;
    Movie movie;
};

// Opens the movie full screen from its start, with no hooks, while `alive`
// holds; a failure shows its notice (without Remove) while it still holds.
QCoro::Task<void> heroPlayMovie(HeroPlayInputs in, ScreenScope::Token alive, ProviderContainer *container,
                                std::function<const AppLocalizations &()> l10n)
{
    // A handler cannot contain co_await, so the exception is carried out of the catch block and
    // its notice awaited below.
    std::exception_ptr failure;
    try {
        auto start = playMovieFullScreen(in.details, in.pool, in.player, in.movie, Micros(0), std::nullopt, alive);
        co_await start;
    } catch (...) {
        failure = std::current_exception();
    }
    // The container and the language are touched only after this check, since the carousel may
    // have gone during the wait.
    if (!failure || !alive.alive())
        co_return;
    auto notice = showPlaybackError(*container, l10n(), failure);
    co_await notice;
}

const AppLocalizations &heroLanguageOf(const L10nTexts *texts) { return localizationsOf(texts); }

} // namespace

// ---- the carousel ---------------------------------------------------------------------

HeroCarousel::HeroCarousel(QObject *parent) : QObject(parent) {}

HeroCarousel::~HeroCarousel() { dispose(); }

// Can run again from the destructor after an explicit call, hence the null checks. Once the scope
// is disposed, restartAutoplay() no longer arms a timer, and push() and primary() return early.
void HeroCarousel::dispose()
{
    if (timer_)
        timer_->stop();
    timer_.reset();
    if (pageAnimation_)
        pageAnimation_->stop();
    scope_.dispose();
}

// Property setters run before this point and may call restartAutoplay(), which starts nothing
// until complete_ is set. A factory given earlier through setTimerFactory() is kept; otherwise the
// container's is used, or event loop timers when there is no container.
void HeroCarousel::componentComplete()
{
    container_ = UiServices::containerOf(this);
    if (!timerFactory_) {
        if (container_)
            timerFactory_ = *container_->read(keyLayerTimersProvider());
        else
            timerFactory_ = eventLoopKeyTimers();
    }
    complete_ = true;
    restartAutoplay();
}

void HeroCarousel::setTimerFactory(KeyTimerFactory timers)
{
    timerFactory_ = std::move(timers);
    // The old timer came from the previous factory; dropping it makes restartAutoplay() build one
    // from the new factory.
    timer_.reset();
    if (complete_)
        restartAutoplay();
}

QVariantList HeroCarousel::itemsValue(const QList<HomeHeroItem> &items)
{
    QVariantList out;
    out.reserve(items.size());
    for (const HomeHeroItem &item : items)
        out.push_back(QVariant::fromValue(HeroItemView::of(item)));
    return out;
}

void HeroCarousel::setItems(const QVariantList &items)
{
    QList<HeroItemView> views;
    views.reserve(items.size());
    for (const QVariant &v : items) {
        if (v.canConvert<HeroItemView>())
            views.push_back(v.value<HeroItemView>());
    }
    if (views == items_)
        return;
    const bool resized = views.size() != items_.size();
    // Taken before the list is replaced, to tell below whether the current page's content changed
    // although its index did not.
    const HeroItemView before = current();
    items_ = std::move(views);
    itemsValue_ = items;
    emit itemsChanged();
    // From page 5 of 6, a new list of 3 gives index 2. Until this line index_ can lie past the
    // end, which current() allows for by clamping.
    if (resized)
        setIndex(heroIndexAfterResize(index_, count()));
    // The view shows a new list from its start: once it has laid it out, it
    // goes to the kept page at once.
    QMetaObject::invokeMethod(
        this, [this] { jumpTo(index_); }, Qt::QueuedConnection);
    if (resized)
        restartAutoplay();
    // Previous and Next follow the length too.
    if (resized || !(current() == before))
        emit currentChanged();
}

void HeroCarousel::setPlaylistId(int id)
{
    if (playlistId_ == id)
        return;
    playlistId_ = id;
    emit itemsChanged();
}

void HeroCarousel::setReduceMotion(bool v)
{
    if (reduceMotion_ == v)
        return;
    reduceMotion_ = v;
    emit reduceMotionChanged();
    restartAutoplay();
}

void HeroCarousel::setHovered(bool v)
{
    if (hovered_ == v)
        return;
    hovered_ = v;
    emit flagsChanged();
}

void HeroCarousel::setFocusedWithin(bool v)
{
    if (focusedWithin_ == v)
        return;
    focusedWithin_ = v;
    emit flagsChanged();
}

void HeroCarousel::setView(QQuickItem *v)
{
    if (view_ == v)
        return;
    // The running move still targets the old view, so it ends before the new one is stored.
    if (pageAnimation_)
        pageAnimation_->stop();
    view_ = v;
    emit viewChanged();
}

void HeroCarousel::setTexts(L10nTexts *texts)
{
    if (texts_ == texts)
        return;
    texts_ = texts;
    emit textsChanged();
}

// Gives a default value without a source for an empty list, which primary() and moreInfo() take as
// nothing to do.
HeroItemView HeroCarousel::current() const
{
    if (items_.isEmpty())
        return {};
    return items_.at(std::clamp(index_, 0, count() - 1));
}

bool HeroCarousel::autoplayRunning() const { return timer_ && timer_->isActive(); }

bool HeroCarousel::moving() const { return pageAnimation_ && pageAnimation_->state() == QAbstractAnimation::Running; }

// The one place that decides whether autoplay runs: after completion, before disposal, with at
// least 2 items and no reduced motion. Each call begins a full interval again. The signal compares
// the state before and after, so restarting a running timer is silent.
void HeroCarousel::restartAutoplay()
{
    const bool before = autoplayRunning();
    if (timer_)
        timer_->stop();
    if (complete_ && !scope_.disposed() && count() >= 2 && !reduceMotion_ && timerFactory_) {
        if (!timer_)
            timer_ = timerFactory_();
        timer_->start(kHeroAutoplayMs, [this] { tick(); });
    }
    if (autoplayRunning() != before)
        emit autoplayChanged();
}

void HeroCarousel::tick()
{
    // Periodic: the next tick is due first, whatever this one does.
    if (timer_)
        timer_->start(kHeroAutoplayMs, [this] { tick(); });
    // Hover and focus skip the move but leave the timer going, so autoplayRunning() stays true
    // meanwhile and paging resumes at the next tick after they end.
    if (scope_.disposed() || hovered_ || focusedWithin_ || count() <= 1 || !attached())
        return;
    // Wraps round: with 6 items, page 5 is followed by (5 + 1) % 6 = 0. The count check above also
    // keeps the divisor from being zero.
    goToPage((index_ + 1) % count());
}

bool HeroCarousel::attached() const
{
    // The view's own count must match, because just after a list change it may still be laid out
    // for the old one and a computed position would be wrong.
    return view_ && view_->window() && view_->width() > 0 && view_->property("count").toInt() == count();
}

std::optional<qreal> HeroCarousel::contentXFor(int index) const
{
    if (!attached() || index < 0 || index >= count())
        return std::nullopt;
    // One page per item, as wide as the view; a mirrored view lays the
    // first page at its right end.
    const qreal width = view_->width();
    // A list view's content need not begin at 0, so originX is added. For 3 pages of 800 in a
    // mirrored view with originX -2400, page 0 is at -2400 + 2 * 800 = -800 and page 2 at -2400.
    const qreal originX = view_->property("originX").toReal();
    const bool mirrored = view_->property("effectiveLayoutDirection").toInt() == Qt::RightToLeft;
    return originX + (mirrored ? count() - 1 - index : index) * width;
}

void HeroCarousel::setIndex(int index)
{
    if (index_ == index)
        return;
    index_ = index;
    emit currentChanged();
}

void HeroCarousel::jumpTo(int index)
{
    const std::optional<qreal> x = contentXFor(index);
    if (!x)
        return;
    // A running animation would write contentX again on its next step and undo the jump.
    if (pageAnimation_)
        pageAnimation_->stop();
    view_->setProperty("contentX", *x);
}

void HeroCarousel::goToPage(int index)
{
    // An index outside the list ends here with nothing changed, so previous() on the first page
    // and next() on the last need no check of their own.
    const std::optional<qreal> x = contentXFor(index);
    if (!x)
        return;
    // Set before the move, so the dots and buttons follow at once and a second press during the
    // animation counts from the new page.
    setIndex(index);
    if (reduceMotion_) {
        jumpTo(index);
        return;
    }
    if (!pageAnimation_) {
        pageAnimation_ = new QPropertyAnimation(this);
        pageAnimation_->setEasingCurve(scrollEaseOut());
        pageAnimation_->setPropertyName("contentX");
        connect(pageAnimation_, &QAbstractAnimation::stateChanged, this, &HeroCarousel::movingChanged);
    }
    // Stopped first, as Qt refuses a new target while the animation runs. The start value is then
    // read from the view, so an interrupted move continues from where it stands.
    pageAnimation_->stop();
    pageAnimation_->setTargetObject(view_);
    pageAnimation_->setDuration(kHeroPageMs);
    pageAnimation_->setStartValue(view_->property("contentX"));
    pageAnimation_->setEndValue(*x);
    pageAnimation_->start();
}

void HeroCarousel::pageSettled(int index)
{
    // Ignored during an animated move, whose target is already in index_; a page reported on the
    // way would set it back.
    if (index >= 0 && index < count() && !moving())
        setIndex(index);
}

const AppLocalizations &HeroCarousel::l10n() const { return heroLanguageOf(texts_); }

void HeroCarousel::push(const QString &location)
{
    if (!container_ || scope_.disposed())
        return;
    container_->read(appRouterProvider())->pushLocation(location);
}

void HeroCarousel::primary()
{
    const HeroItemView item = current();
    if (!item.source || !container_ || scope_.disposed())
        return;
    if (const Series *series = item.source->series()) {
        push(buildLocation(QStringLiteral("/series/detail"), {{QStringLiteral("key"), (*series)->key.text()}}));
        return;
    }
    // Held weakly and looked up only when a notice is needed, so the notice uses the language of
    // that moment and never a dangling pointer.
    QPointer<L10nTexts> texts = texts_;
    std::function<const AppLocalizations &()> language = [texts]() -> const AppLocalizations & {
        return heroLanguageOf(texts);
    };
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, and the scope's token tells it when the carousel has gone.
    heroPlayMovie({.details = container_->read(detailsRepositoryProvider()),
                   .pool = container_->read(xtreamClientPoolProvider()),
                   .player = container_->read(playerControllerProvider()),
                   .movie = *item.source->movie()},
                  scope_.token(), container_, std::move(language));
}

void HeroCarousel::moreInfo()
{
    // Only a movie passes; a series opens its details through primary().
    const HeroItemView item = current();
    if (!item.source || !item.source->movie())
        return;
    push(buildLocation(QStringLiteral("/movies/detail"), {{QStringLiteral("key"), item.keyText}}));
}

HeroTexts HeroCarousel::labels() const { return HeroTexts::of(l10n()); }

QString HeroCarousel::dotLabel(L10nTexts *texts, int index, int count)
{
    return catalogueText(heroLanguageOf(texts), HomeText::pageOf, QString::number(index + 1), QString::number(count));
}

HeroLayoutView HeroCarousel::layoutFor(double width, double height)
{
    const HeroLayout l = heroLayoutFor(width, height);
    return {.posterShown = l.posterShown,
            .posterWidth = l.posterWidth,
            .posterHeight = l.posterHeight,
            .textStart = l.textStart,
            .textEnd = l.textEnd,
            .textWidth = l.textWidth};
}

} // namespace torvel
