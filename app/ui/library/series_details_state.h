#pragma once
// "/series/detail?key=…&season=…": one series of the active playlist. The
// state follows four sources, each in its own request slot of the screen's
// scope so that only the newest request of a source lands: the series row
// of the current generation, the provider's details (stored ones when the
// provider cannot answer), the favorite flag and the series' episode
// progress. The play order, the seasons, the main button's target and the
// selected season are derived again whenever one of them changes; a
// progress change only updates the marks of the rows shown. Episodes start
// full screen through an EpisodeLauncher. QML lays out
// (SeriesDetailsScreen.qml) and binds.

#include "data/catalog_values.h"
#include "data/item_key.h"
#include "frame/async/screen_scope.h"
#include "frame/l10n/l10n_bridge.h"
#include "sources/details_repository.h"
#include "ui/kit/theme.h"
#include "ui/library/details_rules.h"
#include "ui/library/episode_rules.h"
#include "ui/library/series_details_rules.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace torvel {

class ActivePlaylistId;
class AppRouter;
class ProviderContainer;

// The episodes of the selected season, one card each; the marks follow the
// progress in place.
class SeriesEpisodeRows : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        NumberRole,
        TitleRole,
        DurationRole,
        WatchedRole,
        FractionRole,
        ImageRole,
        PlaceholderRole,
        PlotRole,
        PlotLinesRole,
    };
    using QAbstractListModel::QAbstractListModel;
    void setTexts(const AppLocalizations *l10n) { l10n_ = l10n; }
    // A new list (another season or new details): the rows are made again.
    void reset(QList<Episode> episodes, std::optional<Series> series, EpisodeProgressMap progress);
    // Only the marks change: the rows stay.
    void setProgress(EpisodeProgressMap progress);
    const QList<Episode> &episodes() const { return episodes_; }
    const EpisodeProgressMap &progress() const { return progress_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::optional<EpisodeProgress> progressOf(const Episode &episode) const;
    QList<Episode> episodes_;
    std::optional<Series> series_;
    EpisodeProgressMap progress_;
    const AppLocalizations *l10n_ = nullptr;
};

class SeriesDetailsState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString pageLocation READ pageLocation WRITE setPageLocation NOTIFY inputsChanged)
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY inputsChanged)
    // "skeleton", "gone" or "page".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(int playlistId READ playlistId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString coverUrl READ coverUrl NOTIFY changed)
    Q_PROPERTY(QString backdropUrl READ backdropUrl NOTIFY changed)
    Q_PROPERTY(bool ratingShown READ ratingShown NOTIFY changed)
    Q_PROPERTY(double rating READ rating NOTIFY changed)
    Q_PROPERTY(QString yearText READ yearText NOTIFY changed)
    // The regular seasons' count; empty with none.
    Q_PROPERTY(QString seasonsText READ seasonsText NOTIFY changed)
    Q_PROPERTY(QString runtimeText READ runtimeText NOTIFY changed)
    Q_PROPERTY(QString genreText READ genreText NOTIFY changed)
    Q_PROPERTY(QString watchLabel READ watchLabel NOTIFY changed)
    Q_PROPERTY(QString watchIcon READ watchIcon NOTIFY changed)
    Q_PROPERTY(bool watchEnabled READ watchEnabled NOTIFY changed)
    // The target episode's trimmed title; empty without one.
    Q_PROPERTY(QString targetTitle READ targetTitle NOTIFY changed)
    Q_PROPERTY(bool favorite READ favorite NOTIFY changed)
    Q_PROPERTY(QString favoriteLabel READ favoriteLabel NOTIFY changed)
    Q_PROPERTY(bool stale READ stale NOTIFY changed)
    // When the stored details were fetched; null without a time.
    Q_PROPERTY(QVariant fetchedAt READ fetchedAt NOTIFY changed)
    Q_PROPERTY(QString plot READ plot NOTIFY changed)
    Q_PROPERTY(QString cast READ cast NOTIFY changed)
    Q_PROPERTY(QString director READ director NOTIFY changed)
    // "skeleton", "list", "empty" or "error".
    Q_PROPERTY(QString paneCase READ paneCase NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    // One map per season: number, label, countText, accessibleName.
    Q_PROPERTY(QVariantList seasons READ seasons NOTIFY seasonsChanged)
    Q_PROPERTY(int selectedSeason READ selectedSeason NOTIFY changed)
    Q_PROPERTY(int seasonsInitialRow READ seasonsInitialRow NOTIFY changed)
    // "series-episodes-" and the selected season.
    Q_PROPERTY(QString episodesKey READ episodesKey NOTIFY changed)
    Q_PROPERTY(QAbstractListModel *episodes READ episodes CONSTANT)
    // The fixed texts in the language of `texts`.
    Q_PROPERTY(QString episodesTitle READ episodesTitle NOTIFY inputsChanged)
    Q_PROPERTY(QString noEpisodesTitle READ noEpisodesTitle NOTIFY inputsChanged)
    Q_PROPERTY(QString noEpisodesMessage READ noEpisodesMessage NOTIFY inputsChanged)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY inputsChanged)
    Q_PROPERTY(QString loadErrorTitle READ loadErrorTitle NOTIFY inputsChanged)
    Q_PROPERTY(QString storyLabel READ storyLabel NOTIFY inputsChanged)
    Q_PROPERTY(QString castLabel READ castLabel NOTIFY inputsChanged)
    Q_PROPERTY(QString directorLabel READ directorLabel NOTIFY inputsChanged)
    Q_PROPERTY(QString watchedLabel READ watchedLabel NOTIFY inputsChanged)
    Q_PROPERTY(QString goneTitle READ goneTitle NOTIFY inputsChanged)
    Q_PROPERTY(QString goneMessage READ goneMessage NOTIFY inputsChanged)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY inputsChanged)

public:
    enum Slot { rowSlot, detailsSlot, favoriteSlot, progressSlot };

    explicit SeriesDetailsState(QObject *parent = nullptr);
    ~SeriesDetailsState() override;
    void classBegin() override {}
    void componentComplete() override;

    QString pageLocation() const { return pageLocation_; }
    void setPageLocation(const QString &location);
    L10nTexts *texts() const { return texts_; }
    void setTexts(L10nTexts *texts);

    QString view() const;
    int playlistId() const { return int(playlistId_.value_or(0)); }
    QString title() const;
    QString coverUrl() const;
    QString backdropUrl() const;
    bool ratingShown() const { return showsRating(shownRating()); }
    double rating() const { return shownRating().value_or(0); }
    QString yearText() const;
    QString seasonsText() const;
    QString runtimeText() const;
    QString genreText() const;
    QString watchLabel() const { return mainButton().label; }
    QString watchIcon() const { return mainButton().icon; }
    bool watchEnabled() const { return mainButton().enabled; }
    QString targetTitle() const;
    bool favorite() const { return isFavorite_; }
    QString favoriteLabel() const;
    bool stale() const { return details_ && details_->stale; }
    QVariant fetchedAt() const;
    QString plot() const;
    QString cast() const;
    QString director() const;
    QString paneCase() const;
    QString errorMessage() const;
    QVariantList seasons() const { return seasonsList_; }
    int selectedSeason() const { return int(selectedSeason_.value_or(-1)); }
    int seasonsInitialRow() const;
    QString episodesKey() const;
    QAbstractListModel *episodes() { return &rows_; }

    QString episodesTitle() const;
    QString noEpisodesTitle() const;
    QString noEpisodesMessage() const;
    QString retryLabel() const;
    QString loadErrorTitle() const;
    QString storyLabel() const;
    QString castLabel() const;
    QString directorLabel() const;
    QString watchedLabel() const;
    QString goneTitle() const;
    QString goneMessage() const;
    QString backLabel() const;

    Q_INVOKABLE static bool wideFor(double width) { return seriesPageWide(width); }
    // The wide lists' fixed extents from the theme's styles (already scaled
    // by the text scale).
    Q_INVOKABLE static double episodeExtent(const torvel::TextStyle &title, const torvel::TextStyle &meta,
                                            const torvel::TextStyle &plot);
    Q_INVOKABLE static double seasonStripHeight(const torvel::TextStyle &label, const torvel::TextStyle &caption);
    // The page's Back: "seasons", "watch" or "leave" for a focus in
    // "episodes", "seasons" or elsewhere.
    Q_INVOKABLE static QString backAction(const QString &zone, bool stripShown, bool watchFocusable);

    // The main button: its target from its position.
    Q_INVOKABLE void playTarget();
    // A card or row of the selected season, from its saved position.
    Q_INVOKABLE void playRow(int row);
    // The user picked a season.
    Q_INVOKABLE void chooseSeason(int number);
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void goBack();

    // Starts `episode` at `position` full screen; a failure is told for 4 s.
    void playSeriesEpisode(const Episode &episode, Micros position);
    void dispose();

    // The derived values, for the tests.
    const std::optional<WatchTarget> &target() const { return target_; }
    const QList<SeasonEntry> &entries() const { return entries_; }

signals:
    void inputsChanged();
    void changed();
    void seasonsChanged();

private:
    static QString trimmed(const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); }
    const AppLocalizations &l10n() const;
    const std::optional<Series> &shownSeries() const;
    std::optional<double> shownRating() const;
    SeriesMainButton mainButton() const { return seriesMainButton(l10n(), target_); }
    void start();
    void setActivePlaylistId(std::optional<qint64> id);
    void watchSeriesSources(qint64 playlistId);
    void loadSeriesDetails(qint64 playlistId, bool refresh);
    void watchSeriesProgress(qint64 playlistId);
    // The play order, seasons, target and selected season again; the rows
    // are made again only when their season or episodes changed.
    void derive();
    void showNotice(const QString &text);

    QString pageLocation_;
    std::optional<ItemKey> key_;
    std::optional<qint64> routeSeason_;
    QPointer<L10nTexts> texts_;
    bool complete_ = false;
    ProviderContainer *container_ = nullptr;
    std::shared_ptr<ActivePlaylistId> active_;
    bool activeKnown_ = false;

    std::optional<qint64> playlistId_;
    std::optional<Series> series_;
    bool seriesLoaded_ = false;
    bool detailsLoading_ = true;
    std::optional<RepoErrorKind> detailsError_;
    std::optional<SeriesDetails> details_;
    bool isFavorite_ = false;
    std::optional<qint64> chosenSeason_;
    EpisodeProgressMap progress_;

    QList<Episode> playOrder_;
    QList<SeasonEntry> entries_;
    std::optional<WatchTarget> target_;
    std::optional<qint64> selectedSeason_;
    QVariantList seasonsList_;
    std::optional<qint64> rowsSeason_;
    SeriesEpisodeRows rows_;
    ScreenScope scope_;
};

// Opens a series' or a movie's details page.
void openSeriesDetails(AppRouter &router, const ItemKey &key);
void openMovieDetails(AppRouter &router, const ItemKey &key);

} // namespace torvel
