#pragma once
// The TV guide page ("/live/guide"): the programme grid of the active
// playlist's live channels of one category, with the day strip and the
// category chips above it. The state follows the active playlist, keeps the
// four watches of that playlist (hidden categories, visible categories,
// favorite keys, the channel list), feeds the grid, decides the body and
// the chips, and turns an activated or held programme into playback, a
// notice or the channel's programme list. QML lays it out (TvGuideScreen.qml
// and the guide page parts).

#include "data/catalog_values.h"
#include "data/category_selector.h"
#include "frame/clock.h"
#include "frame/enum_table.h"
#include "frame/l10n/l10n_bridge.h"
#include "ui/kit/screen_page.h"
#include "ui/live/guide_grid_model.h"
#include "ui/live/guide_playback.h"
#include "ui/live/live_sources.h"
#include "ui/live/replay_notice.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace torvel {

class ActivePlaylistId;
class AppLocalizations;
class SettingWatch;

// ---- page rules ---------------------------------------------------------------

// The guide pages are narrow below 600 wide.
bool guidePageIsNarrow(double width);
// The page scrolls as a whole (and leaves the hint out) when the height
// inside its margins, divided by the text scale factor (1 below 1), is
// below 360.
bool guidePageScrolls(double height, double textFactor);
// The chip rows: 48 grown with the text above 1, plus 8.
double guideChipRowHeight(double textFactor);
// The day a time point falls on, in whole local calendar days from today,
// within `lowest`..`highest`.
int guideDayOf(UtcTime t, UtcTime now, const QTimeZone &zone, int lowest, int highest);

// The page rules for QML, shared by both guide pages.
class GuidePage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit GuidePage(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE static bool narrowFor(qreal width) { return guidePageIsNarrow(width); }
    Q_INVOKABLE static bool scrollsFor(qreal height, qreal textFactor) { return guidePageScrolls(height, textFactor); }
    Q_INVOKABLE static qreal chipRowHeight(qreal textFactor) { return guideChipRowHeight(textFactor); }
    // The hint shows when the page is neither narrow nor on a phone.
    Q_INVOKABLE static bool hintShown(bool narrow, bool phone) { return !narrow && !phone; }
};

// ---- chips --------------------------------------------------------------------

class GuideChipView {
    Q_GADGET
    QML_VALUE_TYPE(guideChipView)
    // A category selector's wire text, or the day offset as text.
    Q_PROPERTY(QString value MEMBER value CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(bool selected MEMBER selected CONSTANT)
public:
    QString value;
    QString label;
    bool selected = false;
    bool operator==(const GuideChipView &) const = default;
};

// One chip per day from `first` to `last`: "Yesterday", "Today",
// "Tomorrow", else the weekday and the day of the month of today's local
// date moved by that many calendar days, in the language.
QList<GuideChipView> guideDayChips(const AppLocalizations &l10n, int first, int last, int selected,
                                   const QDateTime &todayLocal);
// "All channels", "My favorites" while there are favorites, then every
// category not hidden, in the list's order; a recent selection marks none.
QList<GuideChipView> guideCategoryChips(const AppLocalizations &l10n, const std::vector<Category> &categories,
                                        const CategorySelector &selection, bool showFavorites);

// The fixed texts of the TV guide page in one language.
class TvGuideTexts {
    Q_GADGET
    QML_VALUE_TYPE(tvGuideTexts)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString back MEMBER back CONSTANT)
    Q_PROPERTY(QString noPlaylistTitle MEMBER noPlaylistTitle CONSTANT)
    Q_PROPERTY(QString noPlaylistMessage MEMBER noPlaylistMessage CONSTANT)
    Q_PROPERTY(QString addPlaylist MEMBER addPlaylist CONSTANT)
    Q_PROPERTY(QString noChannelsTitle MEMBER noChannelsTitle CONSTANT)
    Q_PROPERTY(QString noChannelsMessage MEMBER noChannelsMessage CONSTANT)
    Q_PROPERTY(QString showAllChannels MEMBER showAllChannels CONSTANT)
    Q_PROPERTY(QString play MEMBER play CONSTANT)
    Q_PROPERTY(QString channelGuide MEMBER channelGuide CONSTANT)
    Q_PROPERTY(QString day MEMBER day CONSTANT)
public:
    static const TvGuideTexts &of(const L10nTexts *texts);
    static TvGuideTexts make(const AppLocalizations &l10n);

    QString title;
    QString back;
    QString noPlaylistTitle;
    QString noPlaylistMessage;
    QString addPlaylist;
    QString noChannelsTitle;
    QString noChannelsMessage;
    QString showAllChannels;
    QString play;
    QString channelGuide;
    QString day;
};

// ---- what both guide pages do -------------------------------------------------

// The moves of a guide page over the container's router and player.
struct GuideScreenMoves {
    // Brings an open player page back on top (see popToPlayer).
    std::function<bool()> popToPlayer;
    std::function<void(const QString &)> go;
    std::function<void(const QString &)> push;
    // Pops one page when the router can; false when it cannot.
    std::function<bool()> pop;
};
GuideScreenMoves guideScreenMovesOf(ProviderContainer &container);

// The setting "clock24h" given to `apply` now and at each change; the watch
// ends with the returned object.
std::unique_ptr<SettingWatch> followClock24h(ProviderContainer &container, std::function<void(bool)> apply);

// Runs a step of a guide page that nobody waits for; a failure is logged
// (redacted) under the page's name.
QCoro::Task<void> runGuideScreenStep(QCoro::Task<void> task, QString page, QString what);

// ---- the screen ---------------------------------------------------------------

struct TvGuideScreenServices {
    std::shared_ptr<LiveTvData> data;
    std::shared_ptr<LivePlayer> player;
    GuideGridServices grid;
    // A launcher for one activation.
    std::function<ReplayLauncher()> launcher;
    // Brings an open player page back on top (see popToPlayer).
    std::function<bool()> popToPlayer;
    // Replaces the current location / puts one on top.
    std::function<void(const QString &)> go;
    std::function<void(const QString &)> push;
    // Pops one page when the router can; false when it cannot.
    std::function<bool()> pop;
    // The replay notice's timers; none: the system's.
    std::shared_ptr<TimerClock> noticeTimers;
};

enum class TvGuideBody { noPlaylist, failed, loading, empty, grid };
TORVEL_ENUM_TABLE(TvGuideBody, {noPlaylist, u"noPlaylist"}, {failed, u"failed"}, {loading, u"loading"},
                  {empty, u"empty"}, {grid, u"grid"});

class TvGuidePage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    // The page's fixed texts in the language of its texts.
    Q_PROPERTY(torvel::TvGuideTexts labels READ labels NOTIFY textsChanged)
    // The body shown (see TvGuideBody).
    Q_PROPERTY(torvel::TvGuidePage::Body body READ shownBody NOTIFY bodyChanged)
    Q_PROPERTY(int playlistId READ playlistId NOTIFY changed)
    Q_PROPERTY(QString selectorWire READ selectorWire NOTIFY changed)
    // The empty list offers "Show all channels" (else "Add a playlist").
    Q_PROPERTY(bool emptyShowsAll READ emptyShowsAll NOTIFY changed)
    Q_PROPERTY(int selectedDay READ selectedDay NOTIFY changed)
    Q_PROPERTY(torvel::GuideGridModel *grid READ grid NOTIFY gridChanged)
    Q_PROPERTY(torvel::ReplayNoticeController *notice READ notice NOTIFY gridChanged)
    // Moves on with every change the chips and the body redraw by.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
public:
    // TvGuideBody for QML.
    enum class Body { NoPlaylist, Failed, Loading, Empty, Grid };
    Q_ENUM(Body)

    explicit TvGuidePage(QObject *parent = nullptr);
    TvGuidePage(TvGuideScreenServices services, QObject *parent = nullptr);
    ~TvGuidePage() override;

    TvGuideBody body() const;
    Body shownBody() const;
    int playlistId() const { return int(playlistId_.value_or(0)); }
    const CategorySelector &selector() const { return selector_; }
    QString selectorWire() const { return selector_.wire(); }
    bool emptyShowsAll() const { return selector_ != CategorySelector::all(); }
    int selectedDay() const;
    GuideGridModel *grid() const { return grid_.get(); }
    ReplayNoticeController *notice() const { return notice_.get(); }
    int revision() const { return revision_; }
    bool failed() const { return failed_; }
    const std::vector<Category> &categories() const { return categories_; }
    const QSet<QString> &favoriteKeys() const { return favoriteKeys_; }
    // The whole list, while the selection is watched whole (favorites, or
    // data that cannot be paged); absent while it loads or comes in pages.
    const std::optional<QList<Channel>> &channels() const { return channels_; }
    // The rows of the grid; absent while the list loads.
    std::optional<int> rows() const;

    // ---- texts ----
    torvel::TvGuideTexts labels() const;
    Q_INVOKABLE QVariantList dayChips(torvel::L10nTexts *texts) const;
    Q_INVOKABLE QVariantList categoryChips(torvel::L10nTexts *texts) const;

    // ---- actions ----
    // A chip of the category row, by its selector's wire text.
    Q_INVOKABLE void selectChip(const QString &wire);
    Q_INVOKABLE void selectDay(int day);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void back();
    Q_INVOKABLE void addPlaylist();
    Q_INVOKABLE void showAllChannels();

    // The chip row's choice: for a category, after its PIN when it is locked.
    QCoro::Task<void> selectGuideCategory(CategorySelector selector, std::optional<Category> category);
    // OK or a tap on a cell.
    QCoro::Task<void> activateGuideCell(Channel channel, GuideCell cell);
    // The channel's programme list on the day of `t`.
    void openChannelProgramme(const Channel &channel, UtcTime t);

    // The active playlist (none without one).
    void setActivePlaylistId(std::optional<qint64> id);
    void setClock24h(bool on);

signals:
    void changed();
    void gridChanged();
    // The body's state changed (not every change of the state does that).
    void bodyChanged();

protected:
    void start() override;
    void pageLocationChanged() override;
    // Ends the watches and timers.
    void disposing() override;

private:
    enum Slot { excludedSlot, categoriesSlot, favoritesSlot, channelsSlot };
    void begin(TvGuideScreenServices services);
    void subscribe(qint64 playlistId);
    void cancelSubscriptions();
    void reloadChannels();
    void onExcluded(const CategoryIdSet &ids);
    void onCategories(const std::vector<Category> &categories);
    void onFavoriteKeys(const QSet<QString> &keys);
    void onChannels(const ChannelTablePtr &channels);
    void onPagedList();
    void showIssue(ReplayIssue issue, const Programme &programme);
    void bump();
    template <typename T>
    void startWatch(Slot slot, QCoro::AsyncGenerator<T> stream, void (TvGuidePage::*apply)(const T &),
                    bool failsScreen);

    CategorySelector selector_ = CategorySelector::all();
    bool known_ = false;
    // A location has chosen the category (see setPageLocation).
    bool routeRead_ = false;
    std::optional<qint64> playlistId_;
    std::optional<CategoryIdSet> excluded_;
    bool excludedSeen_ = false;
    std::vector<Category> categories_;
    std::optional<QList<Channel>> channels_;
    // The list comes in pages (see GuideGridModel::setChannelPages); its
    // count once read.
    bool paged_ = false;
    std::optional<int> pagedRows_;
    QSet<QString> favoriteKeys_;
    bool failed_ = false;
    bool clock24h_ = true;
    int revision_ = 0;
    TvGuideBody shownBody_ = TvGuideBody::loading;
    TvGuideScreenServices services_;
    std::unique_ptr<GuideGridModel> grid_;
    std::unique_ptr<ReplayNoticeController> notice_;
    std::shared_ptr<ActivePlaylistId> active_;
    std::unique_ptr<SettingWatch> clockWatch_;
    std::shared_ptr<void> minute_;
};

} // namespace torvel
