#pragma once
// A channel's programmes, one local calendar day at a time
// ("/live/guide/channel?key=…&day=…"): from yesterday (or as many past days
// as the channel keeps recordings, at most seven) to seven days ahead. The
// state follows the active playlist, the categories parental control hides
// and the one channel of the route's key; it loads the chosen day, keeps the
// unfolded descriptions, picks the card that takes the focus once per load,
// and turns an activated programme into live playback, a replay or a notice.
// QML lays it out (ChannelProgrammeScreen.qml, ProgrammeCard.qml).

#include "data/catalog_values.h"
#include "frame/clock.h"
#include "frame/enum_table.h"
#include "frame/l10n/l10n_bridge.h"
#include "ui/focus/focus_geometry.h"
#include "ui/kit/screen_page.h"
#include "ui/live/guide_panels.h"
#include "ui/live/guide_playback.h"
#include "ui/live/live_sources.h"
#include "ui/live/replay_notice.h"

#include <QAbstractListModel>
#include <QDate>
#include <QObject>
#include <QSet>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class ActivePlaylistId;
class MinuteClock;
class SettingWatch;

// ---- rules ------------------------------------------------------------------

// The past days a channel offers: its catch-up days within 1..7.
int programmeDayWindowFor(const Channel &channel);
// The route's day within -7..7, then within the channel's window when the
// channel is known.
int programmeDayFor(int routeDay, const std::optional<Channel> &channel);
// "S2 E5" (either part alone when the other is missing) in a left-to-right
// isolate; empty when neither is set.
QString programmeMetaLine(const Programme &programme);
// The meta line and the trimmed sub-title, joined by " · ".
QString programmeCardMeta(const Programme &programme);
// The card's time column: 64 below 600 wide, else 128, grown with the text.
double programmeTimeColumnWidth(double screenWidth, double textFactor);

// What one card shows at `now`.
struct ProgrammeCardLook {
    QString startText;
    QString endText;
    bool onAir = false;
    bool upNext = false;
    bool replayable = false;
    // The trimmed title; empty: "No information".
    QString title;
    QString meta;
    // The trimmed description; empty: no More/Less and no hold.
    QString description;
    double progress = 0;
    // A past programme that cannot be replayed.
    bool dimmed = false;
};
ProgrammeCardLook programmeCardLook(const Programme &programme, const Channel &channel, UtcTime now, bool clock24h,
                                    bool upNext, QStringView languageCode);

// The row that takes the focus after a load: the one on air, else (today
// only) the next to start, else the first; -1 without programmes.
int programmeInitialRow(const QList<Programme> &programmes, UtcTime now, bool today);
// The first programme on air at `now`, else the first to start (today only);
// -1 for none.
int programmeOnAirRow(const QList<Programme> &programmes, UtcTime now);
int programmeNextRow(const QList<Programme> &programmes, UtcTime now);

// ---- the cards ----------------------------------------------------------------

class ProgrammeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its screen")
public:
    enum Role {
        StartRole = Qt::UserRole + 1,
        StartTextRole,
        EndTextRole,
        OnAirRole,
        UpNextRole,
        ReplayableRole,
        TitleRole,
        MetaRole,
        DescriptionRole,
        ExpandedRole,
        ProgressRole,
        DimmedRole,
        AutofocusRole,
    };
    Q_ENUM(Role)

    explicit ProgrammeListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    struct Inputs {
        std::optional<Channel> channel;
        UtcTime now{};
        bool clock24h = true;
        bool today = false;
        QString languageCode = QStringLiteral("en");
        const QSet<qint64> *expanded = nullptr;
        int autofocusRow = -1;
    };
    // New programmes: the rows are made again.
    void reset(QList<Programme> programmes, Inputs inputs);
    // The same programmes at another time, clock or unfolding.
    void refresh(Inputs inputs);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Programme> &programmes() const { return programmes_; }
    const ProgrammeCardLook &look(int row) const { return looks_.at(row); }
    int autofocusRow() const { return inputs_.autofocusRow; }

private:
    void makeLooks();

    QList<Programme> programmes_;
    QList<ProgrammeCardLook> looks_;
    Inputs inputs_;
    QSet<qint64> expanded_;
};

// ---- texts --------------------------------------------------------------------

class ChannelProgrammeTexts {
    Q_GADGET
    QML_VALUE_TYPE(channelProgrammeTexts)
    Q_PROPERTY(QString back MEMBER back CONSTANT)
    Q_PROPERTY(QString day MEMBER day CONSTANT)
    Q_PROPERTY(QString noPlaylistTitle MEMBER noPlaylistTitle CONSTANT)
    Q_PROPERTY(QString noPlaylistMessage MEMBER noPlaylistMessage CONSTANT)
    Q_PROPERTY(QString addPlaylist MEMBER addPlaylist CONSTANT)
    Q_PROPERTY(QString notFoundTitle MEMBER notFoundTitle CONSTANT)
    Q_PROPERTY(QString notFoundMessage MEMBER notFoundMessage CONSTANT)
    Q_PROPERTY(QString noProgrammesTitle MEMBER noProgrammesTitle CONSTANT)
    Q_PROPERTY(QString noProgrammesMessage MEMBER noProgrammesMessage CONSTANT)
    Q_PROPERTY(QString backToToday MEMBER backToToday CONSTANT)
    Q_PROPERTY(QString fullGuide MEMBER fullGuide CONSTANT)
    Q_PROPERTY(QString pickGuideChannel MEMBER pickGuideChannel CONSTANT)
    Q_PROPERTY(QString play MEMBER play CONSTANT)
    Q_PROPERTY(QString details MEMBER details CONSTANT)
    Q_PROPERTY(QString noInformation MEMBER noInformation CONSTANT)
    Q_PROPERTY(QString live MEMBER live CONSTANT)
    Q_PROPERTY(QString upNext MEMBER upNext CONSTANT)
    Q_PROPERTY(QString replay MEMBER replay CONSTANT)
    Q_PROPERTY(QString more MEMBER more CONSTANT)
    Q_PROPERTY(QString less MEMBER less CONSTANT)
public:
    static const ChannelProgrammeTexts &of(const L10nTexts *texts);
    static ChannelProgrammeTexts make(const AppLocalizations &l10n);

    QString back;
    QString day;
    QString noPlaylistTitle;
    QString noPlaylistMessage;
    QString addPlaylist;
    QString notFoundTitle;
    QString notFoundMessage;
    QString noProgrammesTitle;
    QString noProgrammesMessage;
    QString backToToday;
    QString fullGuide;
    QString pickGuideChannel;
    QString play;
    QString details;
    QString noInformation;
    QString live;
    QString upNext;
    QString replay;
    QString more;
    QString less;
};

// ---- the screen ---------------------------------------------------------------

struct ChannelProgrammeServices {
    // The hidden categories.
    std::shared_ptr<LiveTvData> data;
    // The channel of a key in the playlist's current catalog without the
    // hidden categories (none when it is not there), again when it changes.
    std::function<QCoro::AsyncGenerator<std::optional<Channel>>(qint64 playlistId, ItemKey key, CategoryIdSet excluded)>
        watchChannel;
    // The channel's programmes of one local day, by start; may fail.
    std::function<QCoro::Task<QList<Programme>>(qint64 playlistId, Channel channel, QDate day)> loadDay;
    // The corrected clock.
    TimeSource now;
    // Moves the times shown each minute; none: they stand still.
    std::shared_ptr<MinuteClock> minute;
    QTimeZone zone = QTimeZone::systemTimeZone();
    // A launcher for one activation.
    std::function<ReplayLauncher()> launcher;
    // Brings an open player page back on top; true when pages were popped.
    std::function<bool()> popToPlayer;
    std::function<void(const QString &)> go;
    std::function<void(const QString &)> push;
    // Pops one page when the router can; false when it cannot.
    std::function<bool()> pop;
    // The replay notice's timers; none: the system's.
    std::shared_ptr<TimerClock> noticeTimers;
    // The guide-channel picker for the channel: true once a link was saved.
    std::function<QCoro::Task<bool>(Channel channel, qint64 playlistId)> pickGuideChannel;
    // Starts a pass of the due syncs; nobody waits for it.
    std::function<void()> runDueSyncs;
};

enum class ChannelProgrammeBody { noPlaylist, notFound, schedule };
TORVEL_ENUM_TABLE(ChannelProgrammeBody, {noPlaylist, u"noPlaylist"}, {notFound, u"notFound"}, {schedule, u"schedule"});
enum class ProgrammeDayLoad { loading, ready, error };
TORVEL_ENUM_TABLE(ProgrammeDayLoad, {loading, u"loading"}, {ready, u"ready"}, {error, u"error"});

class ChannelProgrammePage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    // The page's fixed texts in the language of its texts.
    Q_PROPERTY(torvel::ChannelProgrammeTexts labels READ labels NOTIFY textsChanged)
    // NoPlaylist, NotFound or Schedule.
    Q_PROPERTY(torvel::ChannelProgrammePage::Body body READ shownBody NOTIFY changed)
    // Loading, Error, Cards or Empty.
    Q_PROPERTY(torvel::ChannelProgrammePage::List list READ list NOTIFY changed)
    Q_PROPERTY(bool hasChannel READ hasChannel NOTIFY changed)
    Q_PROPERTY(bool playlistKnown READ playlistKnown NOTIFY changed)
    Q_PROPERTY(int dayOffset READ dayOffset NOTIFY changed)
    Q_PROPERTY(bool onNowShown READ onNowShown NOTIFY changed)
    Q_PROPERTY(torvel::ChannelGuideHeaderModel *header READ header CONSTANT)
    Q_PROPERTY(torvel::OnNowPanelModel *onNow READ onNow CONSTANT)
    Q_PROPERTY(torvel::ProgrammeListModel *programmes READ programmes CONSTANT)
    Q_PROPERTY(torvel::ReplayNoticeController *notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
public:
    // ChannelProgrammeBody for QML.
    enum class Body { NoPlaylist, NotFound, Schedule };
    Q_ENUM(Body)
    enum class List { Loading, Error, Cards, Empty };
    Q_ENUM(List)

    explicit ChannelProgrammePage(QObject *parent = nullptr);
    ChannelProgrammePage(ChannelProgrammeServices services, QObject *parent = nullptr);
    ~ChannelProgrammePage() override;

    ChannelProgrammeBody body() const;
    Body shownBody() const;
    ProgrammeDayLoad load() const { return load_; }
    List list() const;
    // The list's state by name ("loading", "error", "cards" or "empty").
    QString listName() const;
    bool hasChannel() const { return channel_.has_value(); }
    const std::optional<Channel> &channel() const { return channel_; }
    bool playlistKnown() const { return playlistId_.has_value(); }
    int dayOffset() const { return dayOffset_; }
    int firstDay() const { return channel_ ? -programmeDayWindowFor(*channel_) : -1; }
    bool onNowShown() const { return onNowRow_ >= 0; }
    ChannelGuideHeaderModel *header() const { return header_.get(); }
    OnNowPanelModel *onNow() const { return onNow_.get(); }
    ProgrammeListModel *programmes() const { return list_.get(); }
    ReplayNoticeController *notice() const { return notice_.get(); }
    int revision() const { return revision_; }
    const QSet<qint64> &expanded() const { return expanded_; }
    // The loads started so far (tests count them).
    int loadsStarted() const { return request_; }
    bool clock24h() const { return clock24h_; }

    torvel::ChannelProgrammeTexts labels() const;
    Q_INVOKABLE QVariantList dayChips(torvel::L10nTexts *texts) const;
    // The wide layout puts the on-now panel in a column beside the list.
    Q_INVOKABLE static bool wideFor(qreal width) { return width >= 880; }
    Q_INVOKABLE static bool compactFor(qreal width) { return width < 600; }
    // The room a card of that width keeps on each side for its focus ring.
    Q_INVOKABLE static qreal ringRoom(qreal width) { return focusRingRoom(width); }
    Q_INVOKABLE static qreal timeColumnWidth(qreal screenWidth, qreal textFactor)
    {
        return programmeTimeColumnWidth(screenWidth, textFactor);
    }

    // ---- actions ----
    Q_INVOKABLE void selectDay(int offset);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void back();
    Q_INVOKABLE void fullGuide();
    Q_INVOKABLE void addPlaylist();
    Q_INVOKABLE void activateRow(int row);
    Q_INVOKABLE void toggleExpanded(int row);
    // The row that took the focus after a load: no row takes it again
    // until the next load.
    Q_INVOKABLE void initialFocusTaken();
    Q_INVOKABLE void pickGuideChannel();

    QCoro::Task<void> activateProgramme(Programme programme);
    QCoro::Task<void> startReplayFromList(Programme programme);
    QCoro::Task<void> pickGuideChannelTask();

    void setActivePlaylistId(std::optional<qint64> id);
    void setClock24h(bool on);
    // The minute clock's time.
    void setNow(UtcTime now);

signals:
    void changed();
    void noticeChanged();

protected:
    void start() override;
    void pageLocationChanged() override;
    void languageChanged() override { rebuildPanels(); }
    // Ends the watches and timers.
    void disposing() override;

private:
    enum Slot { excludedSlot, channelSlot, daySlot };
    void begin(ChannelProgrammeServices services);
    void onExcluded(const CategoryIdSet &ids);
    void onChannel(const std::optional<Channel> &channel);
    void watchFailed(const std::exception_ptr &error);
    void loadDay();
    QCoro::Task<void> runDayLoad(unsigned long long request, qint64 playlistId, Channel channel, QDate day);
    void showIssue(ReplayIssue issue, const Programme &programme, bool clock24h);
    UtcTime shownNow() const;
    UtcTime clockNow() const;
    ProgrammeListModel::Inputs listInputs() const;
    void rebuildPanels();
    void bump();

    std::optional<ItemKey> key_;
    int routeDay_ = 0;
    bool known_ = false;
    std::optional<qint64> playlistId_;
    bool loaded_ = false;
    std::optional<Channel> channel_;
    bool watchFailed_ = false;
    ProgrammeDayLoad load_ = ProgrammeDayLoad::loading;
    QList<Programme> programmesShown_;
    QSet<qint64> expanded_;
    int request_ = 0;
    bool initialFocusApplied_ = false;
    int dayOffset_ = 0;
    int onNowRow_ = -1;
    std::optional<UtcTime> minuteNow_;
    bool clock24h_ = true;
    int revision_ = 0;
    ChannelProgrammeServices services_;
    std::unique_ptr<ChannelGuideHeaderModel> header_ = std::make_unique<ChannelGuideHeaderModel>();
    std::unique_ptr<OnNowPanelModel> onNow_ = std::make_unique<OnNowPanelModel>();
    std::unique_ptr<ProgrammeListModel> list_ = std::make_unique<ProgrammeListModel>();
    std::unique_ptr<ReplayNoticeController> notice_;
    std::shared_ptr<ActivePlaylistId> active_;
    std::unique_ptr<SettingWatch> clockWatch_;
    std::shared_ptr<void> minute_;
};

} // namespace torvel
