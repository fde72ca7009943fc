#pragma once
// The banner that tells the user the active playlist's Xtream account has
// expired and offers to pick another playlist. It follows the active
// playlist's id and that playlist's row, and reads the corrected clock at
// each rebuild (it is not redrawn on a timer). Not shown, it takes no room.

#include "frame/async/screen_scope.h"
#include "frame/l10n/l10n_bridge.h"
#include "sources/playlist.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace torvel {

class ActivePlaylistId;
class AppClockSource;
class CatalogDatabase;
class L10nTexts;
class ProviderContainer;

// Whether the account-expired notice shows for the active playlist (none
// when no playlist is active or none has its id), checked in this order: the
// playlist is present, is an Xtream login, its login is not refused (that is
// reported elsewhere), and its account has expired at `now`.
bool accountExpiredShown(const std::optional<Playlist> &playlist, UtcMicros now);

class AccountExpiredNoticeState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_MOC_INCLUDE("frame/l10n/l10n_bridge.h")
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY textsChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString message READ message NOTIFY textsChanged)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY textsChanged)

public:
    // The notice lays out in one row from this width inside its frame.
    static constexpr qreal kOneRowWidth = 560;

    explicit AccountExpiredNoticeState(QObject *parent = nullptr);
    ~AccountExpiredNoticeState() override;

    void classBegin() override {}
    void componentComplete() override;

    L10nTexts *texts() const { return texts_; }
    void setTexts(L10nTexts *texts);
    bool shown() const { return shown_; }
    // Empty until `texts` is set.
    QString title() const;
    QString message() const;
    QString actionLabel() const;

    Q_INVOKABLE static bool oneRow(qreal innerWidth);
    // Replaces the current location with the playlists tab.
    Q_INVOKABLE void pickAnother();

    // Tests start it over their own container.
    void start(ProviderContainer &container);

signals:
    void textsChanged();
    void shownChanged();

private:
    void setActiveId(std::optional<qint64> id);
    void applyPlaylist(const std::optional<Playlist> &playlist);
    QCoro::Task<void> follow(unsigned long long generation, QCoro::AsyncGenerator<std::optional<Playlist>> stream);
    void rebuild();

    ScreenScope scope_;
    QPointer<L10nTexts> texts_;
    ProviderContainer *container_ = nullptr;
    std::shared_ptr<CatalogDatabase> db_;
    std::shared_ptr<ActivePlaylistId> active_;
    std::shared_ptr<AppClockSource> clock_;
    bool activeKnown_ = false;
    std::optional<qint64> activeId_;
    std::optional<Playlist> playlist_;
    bool shown_ = false;
};

} // namespace torvel
