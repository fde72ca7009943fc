#pragma once
// "/movies/detail?key=…": one movie of the active playlist. The state
// follows four sources, each in its own request slot of the screen's scope
// so that only the newest request of a source lands: the movie row of the
// current generation (a watch: a sync that drops the movie turns the page
// into the gone state), the provider's details (read once per playlist and
// movie, saved ones when the provider cannot answer), the movie's history
// row (for "Resume from") and its favorite flag (both watches). Play builds
// the movie's media through the catalog queries and opens it full screen;
// the trailer button shows once the trailer's address is known to open.
// QML lays out (MovieDetailsScreen.qml) and binds.

#include "data/catalog_values.h"
#include "data/history_reads.h"
#include "data/item_key.h"
#include "data/movie_info.h"
#include "frame/async/screen_scope.h"
#include "frame/l10n/l10n_bridge.h"
#include "ui/library/details_rules.h"

#include <QObject>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQmlParserStatus>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace torvel {

class ActivePlaylistId;
class ProviderContainer;

// The page's arrangement as QML reads it.
class MovieDetailsLayoutView {
    Q_GADGET
    QML_VALUE_TYPE(movieDetailsLayout)
    Q_PROPERTY(bool wide MEMBER wide CONSTANT)
    Q_PROPERTY(double backdropHeight MEMBER backdropHeight CONSTANT)
    Q_PROPERTY(double posterWidth MEMBER posterWidth CONSTANT)
    Q_PROPERTY(double sideMargin MEMBER sideMargin CONSTANT)
    Q_PROPERTY(double contentWidth MEMBER contentWidth CONSTANT)
public:
    bool wide = false;
    double backdropHeight = 180;
    double posterWidth = 116;
    double sideMargin = 24;
    double contentWidth = 0;
};

// What a key in the text block does: taken or not, and where to scroll.
class SectionsKeyView {
    Q_GADGET
    QML_VALUE_TYPE(sectionsKeyAnswer)
    Q_PROPERTY(bool consumed MEMBER consumed CONSTANT)
    Q_PROPERTY(bool scrolls MEMBER scrolls CONSTANT)
    Q_PROPERTY(double target MEMBER target CONSTANT)
public:
    bool consumed = false;
    bool scrolls = false;
    double target = 0;
};

class MovieDetailsState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString pageLocation READ pageLocation WRITE setPageLocation NOTIFY inputsChanged)
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY inputsChanged)
    // "skeleton", "gone" or "page".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(int playlistId READ playlistId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY changed)
    Q_PROPERTY(QString backdropUrl READ backdropUrl NOTIFY changed)
    Q_PROPERTY(bool ratingShown READ ratingShown NOTIFY changed)
    Q_PROPERTY(double rating READ rating NOTIFY changed)
    // The year in a left-to-right isolate; empty without one.
    Q_PROPERTY(QString yearText READ yearText NOTIFY changed)
    Q_PROPERTY(QString runtimeText READ runtimeText NOTIFY changed)
    Q_PROPERTY(QString genreText READ genreText NOTIFY changed)
    Q_PROPERTY(bool savedShown READ savedShown NOTIFY changed)
    Q_PROPERTY(bool lowQuality READ lowQuality NOTIFY changed)
    Q_PROPERTY(bool resumeShown READ resumeShown NOTIFY changed)
    Q_PROPERTY(QString resumeLabel READ resumeLabel NOTIFY changed)
    Q_PROPERTY(bool trailerShown READ trailerShown NOTIFY changed)
    Q_PROPERTY(bool favorite READ favorite NOTIFY changed)
    Q_PROPERTY(QString favoriteLabel READ favoriteLabel NOTIFY changed)
    Q_PROPERTY(bool detailsFailed READ detailsFailed NOTIFY changed)
    // The text block: "skeleton", "none" or "sections".
    Q_PROPERTY(QString textView READ textView NOTIFY changed)
    Q_PROPERTY(QString plot READ plot NOTIFY changed)
    Q_PROPERTY(QString cast READ cast NOTIFY changed)
    Q_PROPERTY(QString director READ director NOTIFY changed)
    // The fixed texts in the language of `texts`.
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY inputsChanged)
    Q_PROPERTY(QString trailerLabel READ trailerLabel NOTIFY inputsChanged)
    Q_PROPERTY(QString savedLabel READ savedLabel NOTIFY inputsChanged)
    Q_PROPERTY(QString lowQualityLabel READ lowQualityLabel NOTIFY inputsChanged)
    Q_PROPERTY(QString storyLabel READ storyLabel NOTIFY inputsChanged)
    Q_PROPERTY(QString castLabel READ castLabel NOTIFY inputsChanged)
    Q_PROPERTY(QString directorLabel READ directorLabel NOTIFY inputsChanged)
    Q_PROPERTY(QString failedLabel READ failedLabel NOTIFY inputsChanged)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY inputsChanged)
    Q_PROPERTY(QString goneTitle READ goneTitle NOTIFY inputsChanged)
    Q_PROPERTY(QString goneMessage READ goneMessage NOTIFY inputsChanged)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY inputsChanged)

public:
    enum Slot { rowSlot, detailsSlot, historySlot, favoriteSlot };

    explicit MovieDetailsState(QObject *parent = nullptr);
    ~MovieDetailsState() override;
    void classBegin() override {}
    void componentComplete() override;

    QString pageLocation() const { return pageLocation_; }
    void setPageLocation(const QString &location);
    L10nTexts *texts() const { return texts_; }
    void setTexts(L10nTexts *texts);

    QString view() const;
    int playlistId() const { return int(playlistId_.value_or(0)); }
    QString title() const;
    QString posterUrl() const;
    QString backdropUrl() const;
    bool ratingShown() const { return shownRating().has_value(); }
    double rating() const { return shownRating().value_or(0); }
    QString yearText() const;
    QString runtimeText() const;
    QString genreText() const;
    bool savedShown() const { return savedDetailsShown_; }
    bool lowQuality() const;
    bool resumeShown() const { return resumePositionFor(history_).has_value(); }
    QString resumeLabel() const;
    bool trailerShown() const { return trailerChecked_ && trailerUrl_.has_value(); }
    bool favorite() const { return favoriteKnown_ && isFavorite_; }
    QString favoriteLabel() const;
    bool detailsFailed() const { return detailsFailed_; }
    QString textView() const;
    QString plot() const { return trimmedField(info_ ? info_->plot : std::nullopt); }
    QString cast() const { return trimmedField(info_ ? info_->cast : std::nullopt); }
    QString director() const { return trimmedField(info_ ? info_->director : std::nullopt); }

    QString playLabel() const;
    QString trailerLabel() const;
    QString savedLabel() const;
    QString lowQualityLabel() const;
    QString storyLabel() const;
    QString castLabel() const;
    QString directorLabel() const;
    QString failedLabel() const;
    QString retryLabel() const;
    QString goneTitle() const;
    QString goneMessage() const;
    QString backLabel() const;

    Q_INVOKABLE torvel::MovieDetailsLayoutView layoutFor(double width, bool tv) const;
    // The text block's key rule (Qt key codes; other keys are not taken).
    Q_INVOKABLE torvel::SectionsKeyView sectionsKey(int key, bool hasPosition, double offset, double maxExtent,
                                                    double viewport, bool laidOut, double blockTop) const;
    // Where the page jumps when the block takes the focus; -1 for nowhere.
    Q_INVOKABLE double sectionsFocusTarget(bool hasPosition, double offset, double maxExtent, bool laidOut,
                                           double blockTop) const;

    // Scrolls `view` (a Flickable) to `target`: at once with `jump`, else
    // over 220 ms with the ease-out cubic curve; a scroll under way stops.
    Q_INVOKABLE void scrollView(QObject *view, double target, bool jump);

    Q_INVOKABLE void play();
    Q_INVOKABLE void resume();
    Q_INVOKABLE void openTrailer();
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void goBack();

    // Starts playback at `start` (zero: from the beginning).
    void playMovie(Micros start);
    void dispose();

signals:
    void inputsChanged();
    void changed();

private:
    static QString trimmedField(const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); }
    const AppLocalizations &l10n() const;
    std::optional<double> shownRating() const;
    void start();
    void setActivePlaylistId(std::optional<qint64> id);
    void watchMovieRow(qint64 playlistId);
    void applyRow(qint64 playlistId, const std::optional<Movie> &movie);
    void loadMovieDetailsOnce(qint64 playlistId);
    void readDetails(qint64 playlistId, bool refresh);
    void watchMovieResume(qint64 playlistId);
    void watchMovieFavorite(qint64 playlistId);
    void scheduleTrailerCheck();
    void checkTrailer(const std::optional<QString> &text);
    void showNotice(const QString &text);

    QString pageLocation_;
    std::optional<ItemKey> key_;
    QPointer<L10nTexts> texts_;
    bool complete_ = false;
    ProviderContainer *container_ = nullptr;
    std::shared_ptr<ActivePlaylistId> active_;
    bool activeKnown_ = false;

    std::optional<qint64> playlistId_;
    std::optional<Movie> movie_;
    bool rowLoaded_ = false;
    std::optional<std::pair<qint64, QString>> detailsFor_;
    bool detailsLoading_ = false;
    bool detailsFailed_ = false;
    std::optional<MovieInfo> info_;
    bool savedDetailsShown_ = false;
    bool historyWatched_ = false;
    std::optional<HistoryEntry> history_;
    bool favoriteWatched_ = false;
    bool isFavorite_ = false;
    bool favoriteKnown_ = false;
    std::optional<QString> trailerText_;
    std::optional<QString> trailerUrl_;
    bool trailerChecked_ = false;
    bool trailerCheckPending_ = false;
    QPointer<QPropertyAnimation> scrollMotion_;
    ScreenScope scope_;
};

} // namespace torvel
