#pragma once
// The account page of one playlist ("/account", optional playlistId; the
// active playlist without it): the provider's account as last stored, a
// refresh on demand and once by itself when nothing is stored yet, the
// notices of a refused login, an expired account or an unreachable
// provider, and the ways on to the connection check, the edit form and the
// playlists tab. No address, user name or password is shown.
//
// PlaylistChoiceFollow resolves the page's playlist (the given id, else the
// active one, then that row's watch); the connection check page uses it too.

#include "frame/async/cancel_token.h"
#include "frame/async/screen_scope.h"
#include "frame/l10n/l10n_bridge.h"
#include "sources/playlist.h"
#include "ui/kit/screen_page.h"
#include "ui/playlists/playlist_details_screen_rules.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class ActivePlaylistId;
class AppClockSource;
class AppRouter;
class CatalogDatabase;
class ProviderContainer;

// The page's playlist: the given id, or the active playlist's id followed as
// it changes; then that playlist's row, watched. `changed` runs after every
// new state with the playlist shown before it.
class PlaylistChoiceFollow {
public:
    using Changed = std::function<void(const std::optional<Playlist> &before)>;

    PlaylistChoiceFollow(QObject *owner, Changed changed);
    ~PlaylistChoiceFollow();
    PlaylistChoiceFollow(const PlaylistChoiceFollow &) = delete;
    PlaylistChoiceFollow &operator=(const PlaylistChoiceFollow &) = delete;

    void start(ProviderContainer &container, std::optional<qint64> givenId);
    // Watches the playlist's row again after a failed read.
    void retry();
    void dispose();
    const PlaylistChoiceState &state() const { return state_; }

private:
    void setId(std::optional<qint64> id);
    void watch();
    QCoro::Task<void> follow(unsigned long long generation, QCoro::AsyncGenerator<std::optional<Playlist>> stream);

    QObject *owner_;
    Changed changed_;
    ScreenScope scope_;
    std::shared_ptr<CatalogDatabase> db_;
    std::shared_ptr<ActivePlaylistId> active_;
    PlaylistChoiceState state_;
};

// A notice of the account page.
class AccountNoticeView {
    Q_GADGET
    QML_VALUE_TYPE(accountNotice)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(int tone MEMBER tone CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    // Empty without a button; the expired notice's "Pick another playlist".
    Q_PROPERTY(QString actionLabel MEMBER actionLabel CONSTANT)

public:
    QString key;
    int tone = 0;
    QString icon;
    QString title;
    QString message;
    QString actionLabel;
    bool operator==(const AccountNoticeView &) const = default;
};

// A tile of the details grid.
class AccountTileView {
    Q_GADGET
    QML_VALUE_TYPE(accountTile)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(int tone MEMBER tone CONSTANT)
    Q_PROPERTY(QString value MEMBER value CONSTANT)

public:
    QString key;
    QString label;
    QString icon;
    int tone = 0;
    QString value;
    bool operator==(const AccountTileView &) const = default;
};

// The status card.
class AccountStatusView {
    Q_GADGET
    QML_VALUE_TYPE(accountStatus)
    Q_PROPERTY(QString caption MEMBER caption CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(int tone MEMBER tone CONSTANT)
    Q_PROPERTY(bool alert MEMBER alert CONSTANT)
    // Empty when the account is no trial.
    Q_PROPERTY(QString trial MEMBER trial CONSTANT)
    // "Updated …"; empty without a fetch time.
    Q_PROPERTY(QString updated MEMBER updated CONSTANT)

public:
    QString caption;
    QString label;
    QString icon;
    int tone = 0;
    bool alert = false;
    QString trial;
    QString updated;
    bool operator==(const AccountStatusView &) const = default;
};

// The page's fixed texts.
class AccountPageLabels {
    Q_GADGET
    QML_VALUE_TYPE(accountPageLabels)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString emptyTitle MEMBER emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyMessage MEMBER emptyMessage CONSTANT)
    Q_PROPERTY(QString addPlaylist MEMBER addPlaylist CONSTANT)
    Q_PROPERTY(QString xtreamOnlyTitle MEMBER xtreamOnlyTitle CONSTANT)
    Q_PROPERTY(QString xtreamOnlyMessage MEMBER xtreamOnlyMessage CONSTANT)
    Q_PROPERTY(QString connectionCheck MEMBER connectionCheck CONSTANT)
    Q_PROPERTY(QString changeLogin MEMBER changeLogin CONSTANT)

public:
    QString title;
    QString emptyTitle;
    QString emptyMessage;
    QString addPlaylist;
    QString xtreamOnlyTitle;
    QString xtreamOnlyMessage;
    QString connectionCheck;
    QString changeLogin;
    bool operator==(const AccountPageLabels &) const = default;
};

AccountPageLabels accountPageLabels(const AppLocalizations &l10n);
// The notices in their order: refused login or else expired, then the
// unreachable provider.
QVariantList accountNotices(const AppLocalizations &l10n, const Playlist &playlist, AccountProblem problem,
                            UtcMicros now);
AccountStatusView accountStatusView(const AppLocalizations &l10n, const Playlist &playlist, AccountProblem problem,
                                    UtcMicros now);
// The four tiles: Expires, Connections, Created, Server time zone.
QVariantList accountTiles(const AppLocalizations &l10n, const std::optional<AccountInfo> &account);

// The frame of a page about one playlist (the account page and the
// connection check): the playlist it follows, the name in its header and the
// way to add a playlist when there is none. The page starts once its
// location is set.
class PlaylistPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ANONYMOUS
    // The playlist's name and the direction of its first strong letter.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString subtitleDirection READ subtitleDirection NOTIFY changed)

public:
    explicit PlaylistPage(QObject *parent = nullptr);
    ~PlaylistPage() override;

    QString subtitle() const;
    QString subtitleDirection() const;
    const PlaylistChoiceState &choice() const { return choice_.state(); }

    // "No playlist yet": the add page.
    Q_INVOKABLE void addPlaylist();
    Q_INVOKABLE void retry();

signals:
    void changed();

protected:
    // The page's own services, read before the playlist is followed.
    virtual void startPage(ProviderContainer &container) = 0;
    // After every new state of the followed playlist.
    virtual void onChoice(const std::optional<Playlist> &before) = 0;
    std::shared_ptr<AppRouter> router() const { return router_.lock(); }

    bool canStart() const override { return !pageLocation().isEmpty(); }
    void start() override;
    void languageChanged() override;
    void disposing() override { choice_.dispose(); }

private:
    std::weak_ptr<AppRouter> router_;
    PlaylistChoiceFollow choice_;
};

// (The base is named with its namespace so that QML tools see what it inherits.)
class PlaylistDetailsPage : public torvel::PlaylistPage {
    Q_OBJECT
    QML_NAMED_ELEMENT(PlaylistDetailsPage)
    Q_PROPERTY(torvel::AccountPageLabels labels READ labels NOTIFY textsChanged)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(QString problem READ problemName NOTIFY changed)
    Q_PROPERTY(bool refreshShown READ refreshShown NOTIFY changed)
    Q_PROPERTY(QString refreshLabel READ refreshLabel NOTIFY changed)
    // Which action takes the first focus (none without a playlist).
    Q_PROPERTY(Focus initialFocus READ initialFocus NOTIFY changed)
    Q_PROPERTY(torvel::AccountStatusView status READ status NOTIFY changed)
    Q_PROPERTY(QVariantList notices READ notices NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)

public:
    // The page's bodies, as AccountBody.
    enum class Body {
        Loading = int(AccountBody::loading),
        Failed = int(AccountBody::failed),
        Empty = int(AccountBody::empty),
        Account = int(AccountBody::account),
        NotXtream = int(AccountBody::notXtream),
    };
    Q_ENUM(Body)
    enum class Focus { NoFocus, Refresh, ChangeLogin, PickAnother };
    Q_ENUM(Focus)

    explicit PlaylistDetailsPage(QObject *parent = nullptr);
    ~PlaylistDetailsPage() override;

    AccountPageLabels labels() const;
    AccountBody bodyKind() const { return accountBodyFor(choice()); }
    Body body() const { return Body(int(bodyKind())); }
    bool hasAccount() const;
    bool refreshing() const { return refreshing_; }
    AccountProblem problem() const { return problem_; }
    QString problemName() const;
    bool refreshShown() const;
    QString refreshLabel() const;
    Focus initialFocus() const;
    AccountStatusView status() const;
    QVariantList notices() const;
    QVariantList tiles() const;

    Q_INVOKABLE static bool twoColumns(double width) { return accountTwoColumns(width); }
    Q_INVOKABLE static bool detailsTwoColumns(double width) { return accountDetailsTwoColumns(width); }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openCheck();
    Q_INVOKABLE void changeLogin();
    Q_INVOKABLE void pickAnother();

protected:
    void startPage(ProviderContainer &container) override;
    void onChoice(const std::optional<Playlist> &before) override;

private:
    void scheduleAutoRefresh();
    UtcMicros now() const;
    std::optional<qint64> shownId() const;

    std::shared_ptr<AppClockSource> clock_;
    bool refreshing_ = false;
    bool autoRefreshScheduled_ = false;
    AccountProblem problem_ = AccountProblem::none;
    CancelToken refreshCancel_;
};

} // namespace torvel
