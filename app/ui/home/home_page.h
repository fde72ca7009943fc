#pragma once
// "/home": the hero and the rows of the active playlist. The controller
// follows the active playlist, the Continue watching switch, what parental
// control hides, the playlist's catalog freshness and sync progress, and
// one list model per row over the reader's watches (Continue watching only
// while the switch is on); it decides the page's body, its sections in
// order, each row's form, the pill against the failure banner and the
// television's first focus (home_rules.h), and runs the rows' actions, the
// failure banner's Retry and the back keys' climb. Its parts (home_parts.h)
// carry the rows' forms and the page's status to QML, each on its own
// signal. QML lays out (HomeScreen.qml).
//
//   HomePage { id: home; texts: L10n.texts }

#include "data/history_reads.h"
#include "data/user_reads.h"
#include "frame/l10n/l10n_bridge.h"
#include "ui/home/home_parts.h"
#include "ui/home/home_rules.h"
#include "ui/home/home_texts.h"
#include "ui/kit/screen_page.h"
#include "ui/kit/theme.h"
#include "ui/library/continue_watching_page.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace torvel {

class ActivePlaylistId;
class CatalogRepository;
class ExcludedCategoryIds;
class FocusNavigator;
class FavoritesRepository;
class HistoryRepository;
class ParentalController;
class ProviderContainer;
class SettingWatch;
class WatchListModelBase;

// What a poster tile shows of its movie or series.
class HomePosterTile {
    Q_GADGET
    QML_VALUE_TYPE(homePosterTile)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString imageUrl MEMBER imageUrl CONSTANT)
    // The year; empty without.
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    // The rating; undefined without.
    Q_PROPERTY(QVariant rating MEMBER rating CONSTANT)
public:
    QString title, imageUrl, subtitle;
    QVariant rating;
    bool operator==(const HomePosterTile &) const = default;
};

// What a favorite channel tile shows: the channel's name and logo, or the
// saved ones when the channel left the catalog.
class HomeChannelTile {
    Q_GADGET
    QML_VALUE_TYPE(homeChannelTile)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString artworkUrl MEMBER artworkUrl CONSTANT)
    // The channel number; undefined without.
    Q_PROPERTY(QVariant number MEMBER number CONSTANT)
    // The tile opens the channel.
    Q_PROPERTY(bool opens MEMBER opens CONSTANT)
public:
    QString title, artworkUrl;
    QVariant number;
    bool opens = false;
    bool operator==(const HomeChannelTile &) const = default;
};

class HomePage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    // The page's fixed texts in the language of its texts.
    Q_PROPERTY(torvel::HomePageTexts labels READ labels NOTIFY textsChanged)
    // The Continue watching tiles' texts in that language.
    Q_PROPERTY(torvel::ContinueWatchingLabels continueLabels READ continueLabels NOTIFY textsChanged)
    Q_MOC_INCLUDE("ui/focus/watch_list_model.h")
    Q_MOC_INCLUDE("ui/focus/focus_navigator.h")
    Q_PROPERTY(torvel::HomeRowsPart *rows READ rowsPart CONSTANT)
    Q_PROPERTY(torvel::HomeStatusPart *status READ statusPart CONSTANT)
    // The registered section keys in order, and the first of them.
    Q_PROPERTY(QStringList sections READ sections NOTIFY changed)
    Q_PROPERTY(QString firstSection READ firstSection NOTIFY changed)
    Q_PROPERTY(bool heroShown READ heroShown NOTIFY changed)
    Q_PROPERTY(int playlistId READ playlistId NOTIFY changed)
    Q_PROPERTY(bool tv READ tv NOTIFY changed)
    Q_PROPERTY(torvel::FormFactorKind::Kind formFactor READ formFactorKind NOTIFY changed)
    // heroItem values (HeroCarousel::itemsValue).
    Q_PROPERTY(QVariantList heroItems READ heroItems NOTIFY heroChanged)
    // Grows with every change of a row's list: the tiles' bindings read it.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    // Roles: tile (a continueTile).
    Q_PROPERTY(torvel::WatchListModelBase *continueTiles READ continueTiles NOTIFY modelsChanged)
    // Roles: title, artworkUrl, number, opens.
    Q_PROPERTY(torvel::WatchListModelBase *channelTiles READ channelTiles NOTIFY modelsChanged)
    // Roles: title, imageUrl, subtitle, rating.
    Q_PROPERTY(torvel::WatchListModelBase *movieTiles READ movieTiles NOTIFY modelsChanged)
    Q_PROPERTY(torvel::WatchListModelBase *seriesTiles READ seriesTiles NOTIFY modelsChanged)
    Q_PROPERTY(torvel::WatchListModelBase *moreMovieTiles READ moreMovieTiles NOTIFY modelsChanged)
    // The series row's list: the series, or the further movies.
    Q_PROPERTY(torvel::WatchListModelBase *seriesRowTiles READ seriesRowTiles NOTIFY changed)

public:
    static constexpr qint64 kRowLimit = 20;
    static constexpr qint64 kMoreLimit = 40;
    static constexpr int kHideSlot = 1;

    explicit HomePage(QObject *parent = nullptr);
    ~HomePage() override;

    HomeRowsPart *rowsPart() { return &rows_; }
    HomeStatusPart *statusPart() { return &status_; }
    // The body, the pill and the rows' forms by name ("loading",
    // "noPlaylist", "content" or "nothing"; "none", "hero" or "start";
    // "loading", "error", "hidden" or "items").
    QString view() const { return homeViewName(layout_.view); }
    QStringList sections() const { return layout_.sections; }
    QString firstSection() const { return layout_.sections.value(0); }
    bool heroShown() const { return layout_.sections.contains(QStringLiteral("hero")); }
    bool staleShown() const { return layout_.sections.contains(QStringLiteral("stale")); }
    int playlistId() const { return int(activeId_.value_or(0)); }
    bool tv() const { return formFactor_ == FormFactor::tv; }
    FormFactorKind::Kind formFactorKind() const { return FormFactorKind::of(formFactor_); }
    QVariantList heroItems() const { return heroItems_; }
    QString pill() const { return homePillName(layout_.pill); }
    QVariant lastUpdate() const { return status_.lastUpdate(); }
    QString continueForm() const { return homeRowFormName(layout_.continueForm); }
    QString channelsForm() const { return homeRowFormName(layout_.channelsForm); }
    QString moviesForm() const { return homeRowFormName(layout_.moviesForm); }
    QString seriesForm() const { return homeRowFormName(layout_.seriesForm); }
    QString seriesRowKey() const { return layout_.seriesRowKey; }
    HomeAutofocus autofocusSection() const { return layout_.autofocusSection; }
    WatchListModelBase *continueTiles() const { return cw_; }
    WatchListModelBase *channelTiles() const { return channels_; }
    WatchListModelBase *movieTiles() const { return movies_; }
    WatchListModelBase *seriesTiles() const { return series_; }
    WatchListModelBase *moreMovieTiles() const { return more_; }
    WatchListModelBase *seriesRowTiles() const;
    // Row watches started so far, for the tests.
    int watchStarts() const { return watchStarts_; }

    torvel::HomePageTexts labels() const;
    ContinueWatchingLabels continueLabels() const { return ContinueWatchingRules::labels(texts()); }
    int revision() const { return revision_; }
    // A tile of a row by index (empty values outside the list); `revision`
    // only makes a binding read again.
    Q_INVOKABLE torvel::ContinueTileView continueTile(int index, int revision = 0) const;
    Q_INVOKABLE torvel::HomeChannelTile channelTile(int index, int revision = 0) const;
    Q_INVOKABLE torvel::HomePosterTile posterTile(const QString &rowKey, int index, int revision = 0) const;
    // The rows' sizes for the page's maximum width.
    Q_INVOKABLE qreal tileWidth(const QString &rowKey, qreal width) const;
    Q_INVOKABLE qreal rowHeight(const QString &rowKey, qreal tileWidth, const torvel::TextStyle &titleSmall,
                                const torvel::TextStyle &caption) const;

    // The rows' actions by row key ("home-cw", "home-channels",
    // "home-movies", "home-series", "home-more-movies").
    Q_INVOKABLE void open(const QString &rowKey, int index);
    Q_INVOKABLE void menu(const QString &rowKey, int index);
    Q_INVOKABLE void seeAll(const QString &rowKey);
    Q_INVOKABLE void retryRow(const QString &rowKey);
    // Whether the channel tile opens (its channel is in the catalog and its
    // key parses).
    Q_INVOKABLE bool channelOpens(int index) const;
    // Hides a Continue watching entry; on a television hiding the only one
    // keeps the sections to move the focus on once its row is gone.
    Q_INVOKABLE void hideContinueEntry(int index);
    // The failure banner's Retry: asks for the playlist's catalog sync.
    Q_INVOKABLE void retryCatalogSync();
    Q_INVOKABLE void addPlaylist();
    Q_INVOKABLE void openLiveTv();

    // Back keys the page's items left: climbs the focus towards `first` when
    // it lies inside `page` but not in `first`. True when taken.
    Q_INVOKABLE bool backKey(QQuickItem *page, QQuickItem *first, torvel::FocusNavigator *navigator, int key);
    // After the frame in which the Continue watching row went: unless the
    // focus already rests on an item of the page, the first of the
    // candidates (homeRefocusCandidates) that is still registered and shown
    // gets the focus on its first focusable item. `groups` are the section
    // items, keyed "home-section-<key>".
    Q_INVOKABLE void refocusAfterContinueRow(QQuickItem *page, const QStringList &candidates,
                                             const QVariantList &groups, torvel::FocusNavigator *navigator);

signals:
    void changed();
    void heroChanged();
    void modelsChanged();
    void revisionChanged();
    // The Continue watching row went after the only entry was hidden; the
    // page runs refocusAfterContinueRow after the frame.
    void refocusWanted(const QStringList &candidates);

protected:
    void start() override;
    void disposing() override;

private:
    void setActivePlaylist(std::optional<qint64> id);
    void followParental();
    void startWatches();
    void clearModels();
    void adopt(WatchListModelBase *model);
    void rebuild();
    bool continueOn() const;
    void push(const QString &location) const;
    void hideEntry(const ContinueWatchingEntry &entry, bool isLast);
    std::function<void()> hideActionFor(const ContinueWatchingEntry &entry, bool isLast);
    void go(const QString &location) const;

    FormFactor formFactor_ = FormFactor::desktop;
    bool known_ = false;
    std::optional<qint64> activeId_;
    std::shared_ptr<ActivePlaylistId> active_;
    std::shared_ptr<SettingWatch> enabled_;
    std::shared_ptr<CatalogRepository> catalog_;
    std::shared_ptr<FavoritesRepository> favorites_;
    std::shared_ptr<HistoryRepository> history_;
    std::shared_ptr<ParentalController> parental_;
    std::unique_ptr<ExcludedCategoryIds> excluded_;
    // The filter the current watches were started with.
    std::optional<ParentalFilter> watchFilter_;
    WatchListModelBase *cw_ = nullptr;
    WatchListModelBase *channels_ = nullptr;
    WatchListModelBase *movies_ = nullptr;
    WatchListModelBase *series_ = nullptr;
    WatchListModelBase *more_ = nullptr;
    int watchStarts_ = 0;
    int revision_ = 0;
    HomeLayout layout_;
    QVariantList heroItems_;
    std::optional<QStringList> snapshot_;
    HomeRowsPart rows_;
    HomeStatusPart status_;
};

} // namespace torvel
