#pragma once
// The live TV page and screen: the page follows the active playlist and
// shows the no-playlist page or the screen of that playlist; the screen makes
// and ends its LiveTvController, carries out the route's request (category,
// channel key, play flag), and gives its panels their layout rules, texts
// and the selected channel's details. QML lays the panels out
// (LiveScreen.qml, LiveTvScreen.qml and the Live* panels).

#include "frame/async/async_completer.h"
#include "frame/l10n/l10n_bridge.h"
#include "ui/kit/screen_page.h"
#include "ui/live/live_player_hooks.h"
#include "ui/live/live_texts.h"
#include "ui/live/live_tv_controller.h"
#include "ui/live/live_values.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace torvel {

class ActivePlaylistId;
class AppLocalizations;
class FocusCollection;
class KeyDispatcher;
class MinuteClock;
class ProviderContainer;

// ---- layout rules -------------------------------------------------------------

enum class LiveBody { phone, medium, wide };
TORVEL_ENUM_TABLE(LiveBody, {phone, u"phone"}, {medium, u"medium"}, {wide, u"wide"});

// From 864 wide the body is the wide one; a phone always has its own.
LiveBody liveBodyFor(double width, bool phone);
// The category pane beside the list: 224 on the medium body, 256 on the wide.
double liveCategoryPaneWidth(LiveBody body);
// The wide body's preview pane: 288 + 0.4 × (w − 864), within 288..720.
double livePaneWidth(double width);
// Every row of the channel list: 88, grown with the text scale above 1.
double channelRowExtent(double textScale);

// The badges of a channel row (catch-up, DRM, radio, in this order, 4 apart)
// within the row's width, from their natural widths (0 for a badge that does
// not apply). While they fit each keeps its width; else the widest give way
// first, down to a common width, and no badge goes below its icon alone;
// when even that does not fit, badges are left out from the last one. The
// result has a width per badge, 0 for one not shown.
std::vector<double> tileBadgeWidths(double rowWidth, const std::vector<double> &natural);
inline constexpr double kTileBadgeGap = 4;
inline constexpr double kTileBadgeMinWidth = 24; // the icon and its margins

// The measured texts of the list header (single lines at the text scale).
struct LiveHeaderTexts {
    double titleWidth = 0;  // "Live TV" in the headline style
    double sortWidth = 0;   // "Sort: " and the current label, label style
    double guideWidth = 0;  // "Full guide", label style
    double searchWidth = 0; // "Search", label style
};
class LiveHeaderLayout {
    Q_GADGET
    QML_VALUE_TYPE(liveHeaderLayout)
    Q_PROPERTY(bool full MEMBER full CONSTANT)
    Q_PROPERTY(bool compactSort MEMBER compactSort CONSTANT)
    Q_PROPERTY(double sortMaxWidth MEMBER sortMaxWidth CONSTANT)
    Q_PROPERTY(bool titleKeepsWidth MEMBER titleKeepsWidth CONSTANT)
    Q_PROPERTY(bool showsSection MEMBER showsSection CONSTANT)

public:
    bool full = false;        // the actions show their labels
    bool compactSort = false; // the sort button shows the label alone
    double sortMaxWidth = 0;
    bool titleKeepsWidth = false; // else the title may shrink and ellipsise
    bool showsSection = false;    // the section name before the count
    bool operator==(const LiveHeaderLayout &) const = default;
};
// The header's row for the width inside its margins, above the given body:
// the section name shows above the wide body (from 864 wide), whose header
// spans the same width.
LiveHeaderLayout liveHeaderLayout(double width, const LiveHeaderTexts &texts, LiveBody body);

// ---- texts --------------------------------------------------------------------

// "All", "Recently watched", "My favorites" or the category's name ("All"
// when no loaded category has that id).
QString liveSectionLabel(const AppLocalizations &l10n, const CategorySelector &selector,
                         const std::vector<Category> &categories);
// The catch-up badge's days, 0 when the channel shows none.
qint64 catchupBadgeDays(const Channel &channel);
// True when the channel is in one of the locked categories.
bool isInLockedCategory(const Channel &channel, const QSet<QString> &lockedCategoryExtIds);
// The now programme's minutes left at `now`, truncated, never below 0.
qint64 minutesLeft(const Programme &programme, UtcTime now);
// The now panels' remark for `minutes` left: "44 min left", one form for
// every count.
QString minutesLeftRemark(const AppLocalizations &l10n, qint64 minutes);
// "20:00 – 21:00", each time in a left-to-right isolate.
QString programmeTimeRange(const Programme &programme, bool clock24h, QStringView languageCode);
// A programme time of day in the local zone.
QString programmeStartText(UtcTime start, bool clock24h, QStringView languageCode);

// ---- the page -----------------------------------------------------------------

// "/live": the active playlist decides between the no-playlist page and the
// screen of that playlist, given the route's category, key and play flag.
class LiveTvPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    // Loading until the active playlist is known, then NoPlaylist or Screen.
    Q_PROPERTY(torvel::LiveTvPage::View view READ view NOTIFY changed)
    Q_PROPERTY(int playlistId READ playlistId NOTIFY changed)
    // The route's category ("" without one), channel key ("" without one) and play flag.
    Q_PROPERTY(QString categoryWire READ categoryWire NOTIFY pageChanged)
    Q_PROPERTY(QString channelKey READ channelKey NOTIFY pageChanged)
    Q_PROPERTY(bool play READ play NOTIFY pageChanged)
    // The fixed texts in the language of the page's texts.
    Q_PROPERTY(torvel::LiveTexts labels READ labels NOTIFY textsChanged)
public:
    enum class View { Loading, NoPlaylist, Screen };
    Q_ENUM(View)

    explicit LiveTvPage(QObject *parent = nullptr);
    ~LiveTvPage() override;

    View view() const;
    int playlistId() const { return int(activeId_.value_or(0)); }
    QString categoryWire() const { return categoryWire_; }
    QString channelKey() const { return channelKey_; }
    bool play() const { return play_; }

    // The fixed texts in the language of `texts`.
    static torvel::LiveTexts labels(torvel::L10nTexts *texts);
    torvel::LiveTexts labels() const { return labels(texts()); }
    // Goes to "/playlists" in place of this page.
    Q_INVOKABLE void addPlaylist();

    void setActivePlaylistId(std::optional<qint64> id);

signals:
    void changed();

protected:
    void start() override;
    void pageLocationChanged() override;

private:
    QString categoryWire_;
    QString channelKey_;
    bool play_ = false;
    bool known_ = false;
    std::optional<qint64> activeId_;
    std::shared_ptr<ActivePlaylistId> active_;
};

// ---- the screen ---------------------------------------------------------------

// What the screen acts with besides the controller's services.
struct LiveTvScreenServices {
    LiveTvServices live;
    // Replaces the current location / puts one on top of the screen.
    std::function<void(const QString &)> go;
    std::function<void(const QString &)> push;
    // Runs the callback after the next frame of the screen's window.
    std::function<void(std::function<void()>)> afterFrame;
    // The minute that moves the times shown; none: they stand still.
    std::shared_ptr<MinuteClock> minute;
};

class LiveTvScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_MOC_INCLUDE("ui/focus/focus_collection.h")
    Q_MOC_INCLUDE("ui/focus/key_dispatcher.h")
    Q_PROPERTY(int playlistId READ playlistId WRITE setPlaylistId NOTIFY inputsChanged)
    Q_PROPERTY(QString categoryWire READ categoryWire WRITE setCategoryWire NOTIFY inputsChanged)
    Q_PROPERTY(QString channelKey READ channelKey WRITE setChannelKey NOTIFY inputsChanged)
    Q_PROPERTY(bool play READ play WRITE setPlay NOTIFY inputsChanged)
    // The screen is on show. A remembered category's PIN is asked for only
    // then: never for a screen kept behind another page or branch.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY inputsChanged REQUIRED)
    // The language of the screen's texts, and its fixed texts in it.
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY textsChanged)
    Q_PROPERTY(torvel::LiveTexts labels READ labels NOTIFY textsChanged)
    Q_PROPERTY(torvel::LiveTvController *controller READ controller NOTIFY controllerChanged)
    Q_PROPERTY(torvel::LivePlayerOverlayModel *overlay READ overlay NOTIFY controllerChanged)
    // What the channel list shows: Loading, Error, Empty (ready without
    // channels) or Ready.
    Q_PROPERTY(torvel::LiveTvScreenState::ListState listState READ listState NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString selectorWire READ selectorWire NOTIFY changed)
    // The list shows all channels.
    Q_PROPERTY(bool allChannels READ allChannels NOTIFY changed)
    Q_PROPERTY(QString sort READ sort NOTIFY changed)
    // The orders the list offers, by stored text.
    Q_PROPERTY(QStringList sortChoices READ sortChoices CONSTANT)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY changed)
    Q_PROPERTY(QString playingKey READ playingKey NOTIFY changed)
    Q_PROPERTY(bool selectedDrm READ selectedDrm NOTIFY changed)
    // What the wide layout's preview pane shows: Pick (nothing selected
    // in a list with channels), Nothing (an empty list), Drm (a DRM
    // channel selected while nothing plays) or Channel.
    Q_PROPERTY(torvel::LiveTvScreenState::Preview previewView READ previewView NOTIFY changed)
    // Moves on with every change that the panels redraw by (the
    // controller, the focused now/next, the minute).
    Q_PROPERTY(int revision READ revision NOTIFY changed)
public:
    enum class ListState { Loading, Error, Empty, Ready };
    Q_ENUM(ListState)
    enum class Preview { Pick, Nothing, Drm, Channel };
    Q_ENUM(Preview)
    // The bodies of LiveBody.
    enum class Body { Phone, Medium, Wide };
    Q_ENUM(Body)

    explicit LiveTvScreenState(QObject *parent = nullptr);
    LiveTvScreenState(qint64 playlistId, LiveTvScreenServices services, QObject *parent = nullptr);
    ~LiveTvScreenState() override;
    void classBegin() override {}
    void componentComplete() override;

    int playlistId() const { return int(playlistId_); }
    void setPlaylistId(int id);
    QString categoryWire() const { return categoryWire_; }
    void setCategoryWire(const QString &wire);
    QString channelKey() const { return channelKey_; }
    void setChannelKey(const QString &key);
    bool play() const { return play_; }
    void setPlay(bool play);
    bool shown() const { return shown_; }
    void setShown(bool shown);

    LiveTvController *controller() const { return controller_; }
    LivePlayerOverlayModel *overlay() const { return overlay_.get(); }
    ListState listState() const;
    int count() const;
    QString selectorWire() const;
    bool allChannels() const;
    QString sort() const;
    static QStringList sortChoices();
    QString selectedKey() const;
    QString playingKey() const;
    bool selectedDrm() const;
    Preview previewView() const;
    int revision() const { return revision_; }

    // ---- layout ----
    Q_INVOKABLE static torvel::LiveTvScreenState::Body bodyFor(qreal width, bool phone);
    Q_INVOKABLE static qreal paneWidthFor(torvel::LiveTvScreenState::Body body);
    Q_INVOKABLE static qreal previewPaneWidth(qreal width);
    Q_INVOKABLE static qreal rowExtent(qreal textScale);
    // The widths of a row's badges (see tileBadgeWidths).
    Q_INVOKABLE static QList<qreal> badgeWidths(qreal rowWidth, const QList<qreal> &natural);
    Q_INVOKABLE static torvel::LiveHeaderLayout headerLayout(qreal width, qreal titleWidth, qreal sortWidth,
                                                             qreal guideWidth, qreal searchWidth,
                                                             torvel::LiveTvScreenState::Body body);

    // ---- texts ----
    L10nTexts *texts() const { return texts_; }
    void setTexts(L10nTexts *texts);
    LiveTexts labels() const { return LiveTexts::of(texts_); }
    Q_INVOKABLE QString sectionLabel(torvel::L10nTexts *texts) const;
    Q_INVOKABLE QString countText(torvel::L10nTexts *texts) const;
    Q_INVOKABLE static QString catchupText(int days, torvel::L10nTexts *texts);
    // The now line's start time and the progress strip of a row.
    Q_INVOKABLE QString startText(const QVariant &startMs, torvel::L10nTexts *texts) const;
    Q_INVOKABLE qreal progressOf(const QVariant &startMs, const QVariant &stopMs) const;

    // The preview's notice cards.
    enum Notice { PickNotice, DrmNotice, NoInfoNotice };
    Q_ENUM(Notice)
    Q_INVOKABLE static torvel::LiveNoticeView notice(torvel::LiveTvScreenState::Notice which, torvel::L10nTexts *texts);

    // ---- the channels of the preview ----
    // The channel of `key`; the empty value for an unknown key.
    Q_INVOKABLE torvel::LiveChannelInfo channelInfo(const QString &key, torvel::L10nTexts *texts) const;
    // What the channel of `key` airs.
    Q_INVOKABLE torvel::LiveProgrammeView programme(const QString &key, torvel::L10nTexts *texts) const;
    // The phone layout's chips (LiveCategoryChipView values).
    Q_INVOKABLE QVariantList chips(torvel::L10nTexts *texts) const;

    // ---- actions ----
    Q_INVOKABLE void setListCollection(torvel::FocusCollection *collection);
    Q_INVOKABLE void rowFocused(int row);
    Q_INVOKABLE void activate(int row);
    Q_INVOKABLE void toggleFavorite(int row);
    Q_INVOKABLE void restart();
    Q_INVOKABLE void showAllChannels();
    Q_INVOKABLE void managePlaylists();
    Q_INVOKABLE void setCategory(const QString &wire);
    Q_INVOKABLE void selectChip(const QString &wire);
    Q_INVOKABLE void setSort(const QString &sort);
    Q_INVOKABLE void openFullGuide();
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void openChannelGuide(const QString &key);
    Q_INVOKABLE void openPlayer();
    // The list's rows arrived: a route's channel waiting for its row is focused.
    Q_INVOKABLE void listRowsChanged();
    // Digits and channel keys (not on a phone); true when taken.
    Q_INVOKABLE bool handleKey(int key, bool isAutoRepeat, torvel::KeyDispatcher *keys, bool phone);

    // The route's request, after the controller is ready.
    QCoro::Task<void> applyRouteRequest();
    void close();

signals:
    void inputsChanged();
    void textsChanged();
    void controllerChanged();
    void changed();

private:
    void begin(LiveTvScreenServices services);
    void startFromContainer();
    void scheduleRouteRequest();
    void bump();
    std::optional<Channel> rowChannel(int row) const;

    qint64 playlistId_ = 0;
    QString categoryWire_;
    QString channelKey_;
    bool play_ = false;
    bool shown_ = true;
    // Completed when the screen comes on show.
    CompleterPtr shownWake_;
    bool complete_ = false;
    bool started_ = false;
    bool routeScheduled_ = false;
    int revision_ = 0;
    std::optional<QString> pendingFocusKey_;
    LiveTvScreenServices services_;
    // Made by begin(), let go by close().
    LiveTvController *controller_ = nullptr;
    // The list's collection, a QML item that may go before the screen.
    QPointer<FocusCollection> collection_;
    // The page's texts, a QML object that may go before the screen.
    QPointer<L10nTexts> texts_;
    std::unique_ptr<LivePlayerOverlayModel> overlay_;
    std::shared_ptr<void> minute_; // listening to the minute clock
    ScreenScope scope_;
};

} // namespace torvel
