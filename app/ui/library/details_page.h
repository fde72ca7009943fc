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

// What the row and the details say of the item, as the page shows them.
struct DetailsFacts {
    QString title;
    QString posterUrl;
    QString backdropUrl;
    // Shown only when it is a rating the chip takes.
    std::optional<double> rating;
    QString yearText;
    QString runtimeText;
    QString genreText;
};

// The item's name, pictures, rating, year, runtime and genre; each page's
// part adds what only it shows.
class DetailsFactsPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY changed)
    Q_PROPERTY(QString backdropUrl READ backdropUrl NOTIFY changed)
    Q_PROPERTY(bool ratingShown READ ratingShown NOTIFY changed)
    // The rating shown; 0 without one.
    Q_PROPERTY(double rating READ rating NOTIFY changed)
    // The year in a left-to-right isolate; empty without one.
    Q_PROPERTY(QString yearText READ yearText NOTIFY changed)
    Q_PROPERTY(QString runtimeText READ runtimeText NOTIFY changed)
    Q_PROPERTY(QString genreText READ genreText NOTIFY changed)
public:
    QString title() const { return facts().title; }
    QString posterUrl() const { return facts().posterUrl; }
    QString backdropUrl() const { return facts().backdropUrl; }
    bool ratingShown() const;
    double rating() const;
    QString yearText() const { return facts().yearText; }
    QString runtimeText() const { return facts().runtimeText; }
    QString genreText() const { return facts().genreText; }

signals:
    void changed();

protected:
    using QObject::QObject;
    virtual DetailsFacts facts() const = 0;
};

// The story, cast and director of the item as its text sections show them:
// trimmed, empty without one.
class DetailsTextPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString plot READ plot NOTIFY changed)
    Q_PROPERTY(QString cast READ cast NOTIFY changed)
    Q_PROPERTY(QString director READ director NOTIFY changed)
public:
    QString plot() const { return trimmed(sections().plot); }
    QString cast() const { return trimmed(sections().cast); }
    QString director() const { return trimmed(sections().director); }

signals:
    void changed();

protected:
    struct Sections {
        std::optional<QString> plot;
        std::optional<QString> cast;
        std::optional<QString> director;
    };
    using QObject::QObject;
    virtual Sections sections() const = 0;

private:
    static QString trimmed(const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); }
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
