#pragma once
// The home hero's state and actions (HomeHero.qml draws): the current page,
// the hovered and focused-within flags, the 8 s autoplay on the key layer's
// timers, the page moves of the buttons and the autoplay (200 ms ease-out,
// a jump under reduce motion) and the items' actions: Play opens a movie
// full screen from its start, Open a series' details, More info a movie's.
//
//   HeroCarousel { id: hero; items: home.heroItems; playlistId: home.playlistId
//                  reduceMotion: UiServices.reduceMotion; view: pages; texts: L10n.texts }
//
// The items are a list of heroItem values (HeroCarousel::itemsValue of
// heroItemsFrom's list). A list of another length keeps the index within
// it (the view jumps there) and restarts the autoplay; one of the same
// length keeps both.

#include "frame/async/screen_scope.h"
#include "frame/l10n/l10n_bridge.h"
#include "ui/focus/key_timer.h"
#include "ui/home/hero_rules.h"
#include "ui/home/home_texts.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QPropertyAnimation;

namespace torvel {

class ProviderContainer;

// What one page shows of its item.
class HeroItemView {
    Q_GADGET
    QML_VALUE_TYPE(heroItem)
    Q_PROPERTY(bool movie MEMBER movie CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(bool titleRightToLeft MEMBER titleRightToLeft CONSTANT)
    Q_PROPERTY(QString posterUrl MEMBER posterUrl CONSTANT)
    Q_PROPERTY(QString backdropUrl MEMBER backdropUrl CONSTANT)
    // In left-to-right isolates; empty without.
    Q_PROPERTY(QString yearText MEMBER yearText CONSTANT)
    Q_PROPERTY(QString ratingText MEMBER ratingText CONSTANT)
    Q_PROPERTY(QString description MEMBER description CONSTANT)
    Q_PROPERTY(bool descriptionRightToLeft MEMBER descriptionRightToLeft CONSTANT)
    Q_PROPERTY(QString keyText MEMBER keyText CONSTANT)
    // The kind's icon: "movie" or "series".
    Q_PROPERTY(QString kindIcon MEMBER kindIcon CONSTANT)

public:
    bool movie = true;
    QString title;
    bool titleRightToLeft = false;
    QString posterUrl;
    QString backdropUrl;
    QString yearText;
    QString ratingText;
    QString description;
    bool descriptionRightToLeft = false;
    QString keyText;
    QString kindIcon;
    // The catalog item the actions use; none in a default value.
    std::shared_ptr<const HomeHeroItem> source;

    static HeroItemView of(const HomeHeroItem &item);
    bool operator==(const HeroItemView &o) const;
};

// heroLayoutFor for QML.
class HeroLayoutView {
    Q_GADGET
    QML_VALUE_TYPE(heroLayout)
    Q_PROPERTY(bool posterShown MEMBER posterShown CONSTANT)
    Q_PROPERTY(double posterWidth MEMBER posterWidth CONSTANT)
    Q_PROPERTY(double posterHeight MEMBER posterHeight CONSTANT)
    Q_PROPERTY(double textStart MEMBER textStart CONSTANT)
    Q_PROPERTY(double textEnd MEMBER textEnd CONSTANT)
    Q_PROPERTY(double textWidth MEMBER textWidth CONSTANT)
public:
    bool posterShown = false;
    double posterWidth = 0, posterHeight = 0, textStart = 0, textEnd = 0, textWidth = 0;
    bool operator==(const HeroLayoutView &) const = default;
};

class HeroCarousel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QVariantList items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(int playlistId READ playlistId WRITE setPlaylistId NOTIFY itemsChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY flagsChanged)
    Q_PROPERTY(bool focusedWithin READ focusedWithin WRITE setFocusedWithin NOTIFY flagsChanged)
    // The horizontal page view (a ListView of one page per item).
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    // The language of the notices.
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY textsChanged)
    // The carousel's fixed texts in that language.
    Q_PROPERTY(torvel::HeroTexts labels READ labels NOTIFY textsChanged)

    Q_PROPERTY(int count READ count NOTIFY itemsChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentChanged)
    Q_PROPERTY(torvel::HeroItemView current READ current NOTIFY currentChanged)
    // Previous, the dots and Next: with 2 items or more.
    Q_PROPERTY(bool controlsShown READ controlsShown NOTIFY itemsChanged)
    Q_PROPERTY(bool canPrevious READ canPrevious NOTIFY currentChanged)
    Q_PROPERTY(bool canNext READ canNext NOTIFY currentChanged)
    Q_PROPERTY(bool autoplayRunning READ autoplayRunning NOTIFY autoplayChanged)
    // A page move runs.
    Q_PROPERTY(bool moving READ moving NOTIFY movingChanged)
    // The cross-fade of a page's poster and text and the dots' width
    // change; 0 under reduce motion.
    Q_PROPERTY(int fadeMs READ fadeMs NOTIFY reduceMotionChanged)
    Q_PROPERTY(int dotMs READ dotMs NOTIFY reduceMotionChanged)

public:
    explicit HeroCarousel(QObject *parent = nullptr);
    ~HeroCarousel() override;
    void classBegin() override {}
    void componentComplete() override;

    // The items for QML, from heroItemsFrom's list.
    static QVariantList itemsValue(const QList<HomeHeroItem> &items);

    QVariantList items() const { return itemsValue_; }
    void setItems(const QVariantList &items);
    int playlistId() const { return playlistId_; }
    void setPlaylistId(int id);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool v);
    bool hovered() const { return hovered_; }
    void setHovered(bool v);
    bool focusedWithin() const { return focusedWithin_; }
    void setFocusedWithin(bool v);
    QQuickItem *view() const { return view_; }
    void setView(QQuickItem *v);
    L10nTexts *texts() const { return texts_; }
    void setTexts(L10nTexts *texts);

    int count() const { return int(items_.size()); }
    int currentIndex() const { return index_; }
    HeroItemView current() const;
    bool controlsShown() const { return count() >= 2; }
    bool canPrevious() const { return index_ > 0; }
    bool canNext() const { return index_ < count() - 1; }
    bool autoplayRunning() const;
    bool moving() const;
    int fadeMs() const { return reduceMotion_ ? 0 : kHeroPageMs; }
    int dotMs() const { return reduceMotion_ ? 0 : kHeroDotMs; }

    // Goes to a page (animated, or a jump under reduce motion); nothing
    // while the view is not attached or outside the list.
    Q_INVOKABLE void goToPage(int index);
    Q_INVOKABLE void previous() { goToPage(index_ - 1); }
    Q_INVOKABLE void next() { goToPage(index_ + 1); }
    // The view came to rest on a page (a swipe).
    Q_INVOKABLE void pageSettled(int index);
    // The current item's actions: Play a movie or Open a series; More info.
    Q_INVOKABLE void primary();
    Q_INVOKABLE void moreInfo();

    torvel::HeroTexts labels() const;
    // A dot's announcement: "2 of 6".
    Q_INVOKABLE static QString dotLabel(torvel::L10nTexts *texts, int index, int count);
    Q_INVOKABLE static torvel::HeroLayoutView layoutFor(double width, double height);
    Q_INVOKABLE static double heightFor(bool tv) { return heroHeight(tv); }

    // Timers of a test's own; the key layer's otherwise.
    void setTimerFactory(KeyTimerFactory timers);
    // Ends the actions' waits and the timer: a late answer does nothing.
    void dispose();

signals:
    void itemsChanged();
    void reduceMotionChanged();
    void flagsChanged();
    void viewChanged();
    void textsChanged();
    void currentChanged();
    void autoplayChanged();
    void movingChanged();

private:
    void restartAutoplay();
    void tick();
    bool attached() const;
    // The view's contentX that shows page `index`.
    std::optional<qreal> contentXFor(int index) const;
    void jumpTo(int index);
    void setIndex(int index);
    void push(const QString &location);
    const AppLocalizations &l10n() const;

    ProviderContainer *container_ = nullptr;
    QList<HeroItemView> items_;
    QVariantList itemsValue_;
    int playlistId_ = 0;
    bool reduceMotion_ = false;
    bool hovered_ = false;
    bool focusedWithin_ = false;
    bool complete_ = false;
    QPointer<QQuickItem> view_;
    QPointer<L10nTexts> texts_;
    int index_ = 0;
    KeyTimerFactory timerFactory_;
    std::unique_ptr<KeyTimer> timer_;
    QPropertyAnimation *pageAnimation_ = nullptr;
    ScreenScope scope_;
};

} // namespace torvel
