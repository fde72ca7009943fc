#pragma once
// What the movie and the series details pages share: the page's item (its
// key from the location), the active playlist it follows, the playlist it
// shows, the favorite button, Back and the notices. Each page follows its
// own row and sources for the playlist shown, in request slots after the
// shared ones.

#include "data/item_key.h"
#include "frame/async/screen_scope.h"
#include "ui/kit/screen_page.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace torvel {

class ActivePlaylistId;
class DetailsPage;
struct RouteArgs;

// What a favorite of the page keeps: the item's picture and name in the
// playlist shown.
struct DetailsFavoriteEntry {
    std::optional<QString> image;
    QString name;
    qint64 playlistId = 0;
};

// The favorite button: the item's favorite flag (watched once per playlist)
// and its toggle.
class DetailsFavoritePart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
public:
    DetailsFavoritePart(DetailsPage &page, ScreenScope &scope, Section section, int slot);

    bool isFavorite() const { return known_ && isFavorite_; }
    QString label() const;

    // Follows the flag in `playlistId` (once per playlist).
    void watch(qint64 playlistId);
    // Another playlist (or none): the flag shown goes.
    void forget();
    void stop();
    Q_INVOKABLE void toggle();

signals:
    void changed();

private:
    DetailsPage &page_;
    ScreenScope &scope_;
    Section section_;
    int slot_;
    bool watched_ = false;
    bool isFavorite_ = false;
    bool known_ = false;
};

class DetailsPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int playlistId READ playlistId NOTIFY playlistChanged)
    Q_PROPERTY(torvel::DetailsFavoritePart *favorite READ favorite CONSTANT)

public:
    // The request slots of the shared sources; a page's own come after.
    enum SharedSlot { rowSlot, favoriteSlot, firstPageSlot };

    ~DetailsPage() override;

    int playlistId() const { return int(playlistId_.value_or(0)); }
    DetailsFavoritePart *favorite() { return &favorite_; }

    // What the parts read: the page's item, the active playlist and the
    // playlist shown.
    const std::optional<ItemKey> &key() const { return key_; }
    std::optional<qint64> activePlaylist() const;
    std::optional<qint64> shownPlaylist() const { return playlistId_; }
    // What a toggle of the favorite writes; none while there is nothing to
    // write.
    virtual std::optional<DetailsFavoriteEntry> favoriteEntry() const = 0;

    Q_INVOKABLE void goBack();
    void showNotice(const QString &text);

signals:
    void playlistChanged();

protected:
    // `follow` names the page in the active playlist's log lines.
    DetailsPage(const char *follow, Section section, QObject *parent);

    bool canStart() const override { return key_.has_value(); }
    void start() override;
    void pageLocationChanged() override;
    void languageChanged() override;

    // Whether the active playlist is known yet.
    bool activeKnown() const { return activeKnown_; }
    // The page's other route arguments, read once with the key.
    virtual void readRoute(const RouteArgs &) {}
    // Another playlist to show: the page follows its sources in it (the
    // favorite's flag shown is gone already).
    virtual void followPlaylist(qint64 playlistId) = 0;
    // No active playlist: the page's sources stop (the row's and the
    // favorite's already have).
    virtual void stopSources() = 0;

private:
    void setActivePlaylistId(std::optional<qint64> id);

    const char *follow_;
    std::optional<ItemKey> key_;
    std::shared_ptr<ActivePlaylistId> active_;
    bool activeKnown_ = false;
    std::optional<qint64> playlistId_;
    DetailsFavoritePart favorite_;
};

} // namespace torvel
