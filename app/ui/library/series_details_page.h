#pragma once
// "/series/detail?key=…&season=…": one series of the active playlist. The
// page follows the series row of the current generation and the provider's
// details (stored ones when the provider cannot answer), which decide what
// shows; its parts follow the rest, each source in its own request slot of
// the page's scope so that only the newest request of a source lands: the
// favorite part watches the favorite flag, the episodes part the series'
// episode progress. The episodes part derives the play order, the seasons,
// the main button's target and the selected season again whenever the
// details, the progress or the chosen season change; a progress change only
// updates the marks of the rows shown. Episodes start full screen through an
// EpisodeLauncher. The facts and text parts show what the row and the
// details say of the series. QML lays out (SeriesDetailsScreen.qml) and
// binds `series.<part>.<value>`.

#include "data/catalog_values.h"
#include "data/item_key.h"
#include "frame/async/screen_scope.h"
#include "frame/l10n/l10n_bridge.h"
#include "sources/details_repository.h"
#include "ui/kit/theme.h"
#include "ui/library/details_page.h"
#include "ui/library/details_rules.h"
#include "ui/library/episode_rows.h"
#include "ui/library/episode_rules.h"
#include "ui/library/series_details_rules.h"
#include "ui/library/series_details_texts.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace torvel {

class ProviderContainer;
class SeriesDetailsPage;

// The episodes of the selected season, one card each; the marks follow the
// progress in place.
class SeriesEpisodeRows : public torvel::EpisodeRows {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        NumberRole = FirstOwnRole,
        TitleRole,
        DurationRole,
        PlotRole,
        PlotLinesRole,
    };
    explicit SeriesEpisodeRows(QObject *parent = nullptr) : EpisodeRows({PlotLinesRole}, parent) {}
    void setTexts(const AppLocalizations *l10n) { l10n_ = l10n; }

protected:
    QVariant ownData(const Episode &episode, int role) const override;
    QHash<int, QByteArray> ownRoleNames() const override;

private:
    const AppLocalizations *l10n_ = nullptr;
};

// One season of the strip as its chip reads it.
class SeriesSeasonRow {
    Q_GADGET
    QML_VALUE_TYPE(seriesSeasonRow)
    Q_PROPERTY(int number MEMBER number CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString countText MEMBER countText CONSTANT)
    Q_PROPERTY(QString accessibleName MEMBER accessibleName CONSTANT)
public:
    int number = 0;
    QString label;
    QString countText;
    QString accessibleName;
    bool operator==(const SeriesSeasonRow &) const = default;
};

// What the row and the details say of the series, with its seasons and the
// stale banner.
class SeriesFactsPart : public torvel::DetailsFactsPart {
    Q_OBJECT
    QML_ANONYMOUS
    // The regular seasons' count; empty with none.
    Q_PROPERTY(QString seasonsText READ seasonsText NOTIFY changed)
    Q_PROPERTY(bool stale READ stale NOTIFY changed)
    // When the stored details were fetched; null without a time.
    Q_PROPERTY(QVariant fetchedAt READ fetchedAt NOTIFY changed)
public:
    explicit SeriesFactsPart(SeriesDetailsPage &page);

    QString seasonsText() const;
    bool stale() const;
    QVariant fetchedAt() const;

protected:
    DetailsFacts facts() const override;

private:
    const SeriesDetailsPage &page_;
};

// The story, cast and director of the series.
class SeriesTextPart : public torvel::DetailsTextPart {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit SeriesTextPart(SeriesDetailsPage &page);

protected:
    Sections sections() const override;

private:
    const SeriesDetailsPage &page_;
};

// The seasons and their episodes: the episode progress (watched), the play
// order, the season strip, the selected season and its rows, the episodes
// pane's case and the main button with its target.
class SeriesEpisodesPart : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SeriesDetailsPage")
    Q_PROPERTY(torvel::SeriesEpisodesPart::Pane pane READ pane NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    // One seriesSeasonRow per season.
    Q_PROPERTY(QVariantList seasons READ seasons NOTIFY seasonsChanged)
    Q_PROPERTY(int selectedSeason READ selectedSeason NOTIFY changed)
    Q_PROPERTY(int seasonsInitialRow READ seasonsInitialRow NOTIFY changed)
    // "series-episodes-" and the selected season.
    Q_PROPERTY(QString episodesKey READ episodesKey NOTIFY changed)
    Q_PROPERTY(QAbstractListModel *rows READ rows CONSTANT)
    Q_PROPERTY(QString watchLabel READ watchLabel NOTIFY changed)
    Q_PROPERTY(QString watchIcon READ watchIcon NOTIFY changed)
    Q_PROPERTY(bool watchEnabled READ watchEnabled NOTIFY changed)
    // The target episode's trimmed title; empty without one.
    Q_PROPERTY(QString targetTitle READ targetTitle NOTIFY changed)
public:
    enum class Pane { Skeleton, List, Empty, Error };
    Q_ENUM(Pane)

    SeriesEpisodesPart(SeriesDetailsPage &page, ScreenScope &scope, int slot);

    Pane pane() const;
    QString errorMessage() const;
    QVariantList seasons() const;
    int selectedSeason() const { return int(selectedSeason_.value_or(-1)); }
    int seasonsInitialRow() const;
    QString episodesKey() const;
    QAbstractListModel *rows() { return &rows_; }
    QString watchLabel() const { return mainButton().label; }
    QString watchIcon() const { return mainButton().icon; }
    bool watchEnabled() const { return mainButton().enabled; }
    QString targetTitle() const;

    // Another playlist: the marks shown go.
    void forget() { progress_.clear(); }
    // Follows the progress in `playlistId`.
    void watch(qint64 playlistId);
    void stop() { scope_.advance(slot_); }
    // The play order, seasons, target and selected season again; the rows
    // are made again only when their season or episodes changed.
    void derive();
    // The rows' texts in the page's language.
    void retell();

    // The main button: its target from its position.
    Q_INVOKABLE void playTarget();
    // A card or row of the selected season, from its saved position.
    Q_INVOKABLE void playRow(int row);
    // The user picked a season.
    Q_INVOKABLE void chooseSeason(int number);
    // The row of the episode the player took last (from the page or from
    // the player's next, previous or panel), its season selected; -1 when
    // none was taken since the last call or it is no longer listed.
    Q_INVOKABLE int revealPlayed();

    // Starts `episode` at `position` full screen; a failure is told for 4 s.
    void playSeriesEpisode(const Episode &episode, Micros position);

    // The derived values, for the tests.
    const std::optional<WatchTarget> &target() const { return target_; }
    const QList<SeasonEntry> &entries() const { return entries_; }

signals:
    void changed();
    void seasonsChanged();

private:
    SeriesMainButton mainButton() const;

    SeriesDetailsPage &page_;
    ScreenScope &scope_;
    int slot_;
    std::optional<qint64> chosenSeason_;
    // The episode the player took last, until revealPlayed() hands it over.
    std::optional<Episode> played_;
    EpisodeProgressMap progress_;
    QList<Episode> playOrder_;
    QList<SeasonEntry> entries_;
    std::optional<WatchTarget> target_;
    std::optional<qint64> selectedSeason_;
    QList<SeriesSeasonRow> seasons_;
    std::optional<qint64> rowsSeason_;
    SeriesEpisodeRows rows_;
};

class SeriesDetailsPage : public torvel::DetailsPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::SeriesDetailsPage::View view READ view NOTIFY changed)
    // The fixed texts in the language of `texts`.
    Q_PROPERTY(torvel::SeriesDetailsTexts labels READ labels NOTIFY labelsChanged)
    Q_PROPERTY(torvel::SeriesFactsPart *facts READ facts CONSTANT)
    Q_PROPERTY(torvel::SeriesTextPart *text READ text CONSTANT)
    Q_PROPERTY(torvel::SeriesEpisodesPart *episodes READ episodes CONSTANT)

public:
    enum class View { Skeleton, Gone, Page };
    Q_ENUM(View)
    // Where the page's Back goes.
    enum class BackAction { ToSeasons, ToWatch, Leave };
    Q_ENUM(BackAction)
    enum Slot { detailsSlot = firstPageSlot, progressSlot };

    explicit SeriesDetailsPage(QObject *parent = nullptr);
    ~SeriesDetailsPage() override;

    View view() const;
    const SeriesDetailsTexts &labels() const { return SeriesDetailsTexts::of(texts()); }
    SeriesFactsPart *facts() { return &facts_; }
    SeriesTextPart *text() { return &text_; }
    SeriesEpisodesPart *episodes() { return &episodes_; }

    // What the parts read.
    std::optional<qint64> routeSeason() const { return routeSeason_; }
    // The row, else the details' series.
    const std::optional<Series> &shownSeries() const;
    const std::optional<Series> &seriesRow() const { return series_; }
    const std::optional<SeriesDetails> &details() const { return details_; }
    bool detailsLoading() const { return detailsLoading_; }
    const std::optional<RepoErrorKind> &detailsError() const { return detailsError_; }
    const SeriesEpisodesPart &episodesPart() const { return episodes_; }
    std::optional<DetailsFavoriteEntry> favoriteEntry() const override;

    Q_INVOKABLE static bool wideFor(double width) { return seriesPageWide(width); }
    // The wide lists' fixed extents from the theme's styles (already scaled
    // by the text scale).
    Q_INVOKABLE static double episodeExtent(const torvel::TextStyle &title, const torvel::TextStyle &meta,
                                            const torvel::TextStyle &plot);
    Q_INVOKABLE static double seasonStripHeight(const torvel::TextStyle &label, const torvel::TextStyle &caption);
    // The page's Back from the focus: in the episodes, in the season strip
    // or elsewhere.
    Q_INVOKABLE static torvel::SeriesDetailsPage::BackAction backAction(bool inEpisodes, bool inSeasons,
                                                                        bool stripShown, bool watchFocusable);

    Q_INVOKABLE void retry();

signals:
    void changed();
    void labelsChanged();

protected:
    void readRoute(const RouteArgs &args) override;
    void languageChanged() override;
    void followPlaylist(qint64 playlistId) override;
    void stopSources() override;

private:
    void loadSeriesDetails(qint64 playlistId, bool refresh);
    // The row or the details changed: the parts that show them follow.
    void showSources();

    std::optional<qint64> routeSeason_;

    std::optional<Series> series_;
    bool seriesLoaded_ = false;
    bool detailsLoading_ = true;
    std::optional<RepoErrorKind> detailsError_;
    std::optional<SeriesDetails> details_;

    SeriesFactsPart facts_;
    SeriesTextPart text_;
    SeriesEpisodesPart episodes_;
};

} // namespace torvel
