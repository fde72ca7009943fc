#pragma once
// The playlists tab ("/playlists"): every playlist as a card in the order of
// the playlists watch, the active one marked, each card with its server,
// kind, login or expiry chip and sync line (with the reason of a failed
// refresh until a later one succeeds), and above a card its pending
// notice of removed categories. The cards are one keyed list fed by the
// playlists watch, one watch of every live section row, the sync progress
// feeds and the notice watches of the listed playlists: a change of one
// input rebuilds only the rows it touches, so a progress tick or a notice
// never resets the list nor moves the focus. A card's relative time and
// expiry are those of the moment it was last built; nothing redraws them on
// a timer.

#include "frame/async/screen_scope.h"
#include "frame/provider_container.h"
#include "sources/all_playlists.h"
#include "ui/focus/watch_list_model.h"
#include "ui/kit/screen_page.h"
#include "ui/playlists/playlists_tab_rules.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace torvel {

class ActivePlaylistId;
class AppClockSource;
class AppRouter;
class L10nTexts;
class RemovedCategoriesNoticeWatch;
class SyncNoticeStore;
class SyncProgressFeed;

// What activating a card does with its playlist, in place of the playlist
// actions (playlist_actions.h) that run without it.
struct PlaylistCardAction {
    std::function<void(const Playlist &playlist, bool isActive)> run;
};
const Provider<PlaylistCardAction> &playlistCardActionProvider();

// The list of the tab's rows (role "card": a playlistCard). New rows are
// inserted and gone ones removed in place while the other rows keep their
// order; rows that only changed report dataChanged; anything else resets the
// model and hands back the focused row found again by its key.
class PlaylistCardsModel : public WatchListModelBase {
    Q_OBJECT
public:
    enum Role { cardRole = Qt::UserRole + 1 };

    // `restart` runs on retry().
    explicit PlaylistCardsModel(std::function<void()> restart = {}, QObject *parent = nullptr);

    void setRows(std::vector<PlaylistCardView> rows);
    const std::vector<PlaylistCardView> &rows() const { return rows_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int count() const override { return int(rows_.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    void run(unsigned long long generation) override;

private:
    void resetTo(std::vector<PlaylistCardView> rows);

    std::function<void()> restart_;
    std::vector<PlaylistCardView> rows_;
};

// The tab's fixed texts.
class PlaylistsTabLabels {
    Q_GADGET
    QML_VALUE_TYPE(playlistsTabLabels)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString addLabel MEMBER addLabel CONSTANT)
    Q_PROPERTY(QString emptyTitle MEMBER emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyMessage MEMBER emptyMessage CONSTANT)

public:
    QString title;
    QString subtitle;
    QString addLabel;
    QString emptyTitle;
    QString emptyMessage;
    bool operator==(const PlaylistsTabLabels &) const = default;
};

class PlaylistsPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(View view READ view NOTIFY viewChanged)
    Q_PROPERTY(torvel::WatchListModelBase *cards READ cards CONSTANT)
    // The number of playlists, and it with thousands separators in a
    // left-to-right isolate.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY countChanged)
    Q_PROPERTY(torvel::PlaylistsTabLabels labels READ labels NOTIFY textsChanged)

public:
    enum LineLayout { PlainLine, WideLine, StackedLine };
    Q_ENUM(LineLayout)
    // What the tab shows: the skeleton, the load error, the empty state or
    // the cards.
    enum class View { Loading, Failed, Empty, List };
    Q_ENUM(View)

    explicit PlaylistsPage(QObject *parent = nullptr);
    ~PlaylistsPage() override;

    View view() const { return view_; }
    WatchListModelBase *cards() const { return cards_; }
    int count() const;
    QString countText() const;
    PlaylistsTabLabels labels() const;

    // Drops the playlists watch and watches again.
    Q_INVOKABLE void retry();
    // Pushes "/playlists/add".
    Q_INVOKABLE void addPlaylist();
    // A card row runs the card action with its playlist (ignored while the
    // action of an earlier activation still runs); a notice row dismisses
    // that notice (only that number: a newer one stays).
    Q_INVOKABLE void activate(int row);
    // Whether a card's action is running.
    bool actionRunning() const { return actionRunning_; }
    Q_INVOKABLE static bool headerSideBySide(qreal width);
    Q_INVOKABLE static int lineLayout(bool syncing, bool hasPercent, qreal width);

signals:
    void viewChanged();
    void countChanged();
    // The list should focus this row (the card of a dismissed notice).
    void focusRowRequested(int row);

protected:
    // Begins following the container's watches.
    void start() override;
    void languageChanged() override { rebuild(); }
    void disposing() override;

private:
    struct Built {
        PlaylistCardInputs inputs;
        const AppLocalizations *language = nullptr;
        PlaylistCardView view;
    };
    struct Follow {
        std::shared_ptr<SyncProgressFeed> feed;
        std::unique_ptr<RemovedCategoriesNoticeWatch> notice;
        QMetaObject::Connection progress;
        QMetaObject::Connection noticeChanged;
    };

    void followListed(const QList<Playlist> &playlists);
    void dropFollow(Follow &follow);
    void rebuild();
    QCoro::Task<void> runCardAction(Playlist playlist, bool isActive, int cardIndex);
    void focusCard(qint64 playlistId);
    // Once the removed card has left the rows: the card now at its place
    // among the cards, else the last one.
    void focusAfterRemoval();

    PlaylistCardsModel *cards_ = nullptr;
    AllPlaylistsHold playlists_;
    std::shared_ptr<ActivePlaylistId> active_;
    std::shared_ptr<AppClockSource> clock_;
    std::shared_ptr<SyncNoticeStore> notices_;
    std::shared_ptr<PlaylistCardAction> cardAction_;
    std::weak_ptr<AppRouter> router_;
    std::map<qint64, LiveSectionFacts> live_;
    std::map<qint64, Follow> follows_;
    std::map<qint64, Built> built_;
    View view_ = View::Loading;
    int count_ = 0;
    bool actionRunning_ = false;
    // The removed card and its place among the cards, until refocused.
    std::optional<std::pair<qint64, int>> removedFocus_;
};

} // namespace torvel
