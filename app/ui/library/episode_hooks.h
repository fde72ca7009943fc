#pragma once
// The two views episode playback hooks into the player page through its
// hooks: the caption under the title (the episode label, then the title)
// and the episodes side panel (a strip of seasons and the episodes of the
// selected season, with the playing one, watched marks and progress bars).
// Their files in the module (EpisodeCaption.qml, EpisodesPanel.qml) draw
// these models.

#include "data/catalog_values.h"
#include "frame/async/screen_scope.h"
#include "frame/l10n/l10n_bridge.h"
#include "player/play_request.h"
#include "ui/library/episode_rows.h"
#include "ui/library/episode_rules.h"

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace torvel {

class EpisodeLauncher;

// The episode label in a left-to-right isolate, then, with a title, "  ·  "
// and the title in a first-strong isolate.
class EpisodeCaptionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by an episode's hooks")
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    // "  ·  " and the title; empty without a title.
    Q_PROPERTY(QString rest READ rest CONSTANT)
    Q_PROPERTY(QString plainText READ plainText CONSTANT)
public:
    explicit EpisodeCaptionModel(Episode episode);

    QString label() const;
    // The trimmed title in its isolate; empty without one.
    QString title() const;
    QString rest() const;
    QString plainText() const { return label() + rest(); }

private:
    Episode episode_;
};

// The episodes of the selected season, one row each; the marks follow the
// series' progress.
class EpisodesPanelRows : public torvel::EpisodeRows {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        LabelRole = FirstOwnRole,
        TitleRole,
        SecondsRole,
        CurrentRole,
    };
    using EpisodeRows::EpisodeRows;
    // The episodes of a season, `currentKey` the playing one's.
    void showSeason(QList<Episode> episodes, QString currentKey, std::optional<Series> series);

protected:
    QVariant ownData(const Episode &episode, int role) const override;
    QHash<int, QByteArray> ownRoleNames() const override;

private:
    QString currentKey_;
};

class EpisodesPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by an episode's hooks")
    Q_PROPERTY(QString seriesTitle READ seriesTitle CONSTANT)
    Q_PROPERTY(int playlistId READ playlistId CONSTANT)
    // The season numbers; the strip shows with two or more.
    Q_PROPERTY(QVariantList seasons READ seasons CONSTANT)
    Q_PROPERTY(bool showSeasons READ showSeasons CONSTANT)
    Q_PROPERTY(int seasonsInitialRow READ seasonsInitialRow CONSTANT)
    Q_PROPERTY(int selectedSeason READ selectedSeason NOTIFY seasonChanged)
    // "series-panel-episodes-" and the selected season.
    Q_PROPERTY(QString episodesKey READ episodesKey NOTIFY seasonChanged)
    Q_PROPERTY(QAbstractListModel *episodes READ episodes CONSTANT)
    Q_PROPERTY(int currentRow READ currentRow NOTIFY seasonChanged)
public:
    EpisodesPanelModel(std::shared_ptr<const EpisodeLauncher> launcher, Episode current, PlayerScreenHandle handle);
    ~EpisodesPanelModel() override;

    QString seriesTitle() const;
    int playlistId() const;
    QVariantList seasons() const;
    bool showSeasons() const { return entries_.size() >= 2; }
    int seasonsInitialRow() const;
    int selectedSeason() const { return int(selectedSeason_); }
    QString episodesKey() const;
    QAbstractListModel *episodes() { return &rows_; }
    int currentRow() const;
    const QList<SeasonEntry> &entries() const { return entries_; }

    // "Episodes".
    Q_INVOKABLE static QString title(torvel::L10nTexts *texts);
    // "Season 2", "Specials".
    Q_INVOKABLE static QString seasonText(torvel::L10nTexts *texts, int number);
    // "45 min", "1 h 05 min"; "" without a length.
    Q_INVOKABLE static QString durationText(torvel::L10nTexts *texts, int seconds);
    // The strip's height: the label line, the caption line and 28.
    Q_INVOKABLE static qreal seasonStripHeight(qreal labelLine, qreal captionLine);
    // A row's extent: the larger of the thumbnail (112 at 16:9) and the text
    // block (label, 4, title, 4, two caption lines), plus 28.
    Q_INVOKABLE static qreal episodeItemExtent(qreal labelLine, qreal captionLine);
    // A chip chosen: the controls stay, the list shows that season.
    Q_INVOKABLE void selectSeason(int number);
    // A row took the focus: the controls stay.
    Q_INVOKABLE void rowFocused();
    // A row chosen: the panel closes, then the episode plays from its saved
    // place in the current presentation.
    Q_INVOKABLE void activate(int row);

signals:
    void seasonChanged();

private:
    void listSeason();

    std::shared_ptr<const EpisodeLauncher> launcher_;
    Episode current_;
    PlayerScreenHandle handle_;
    QList<SeasonEntry> entries_;
    qint64 selectedSeason_ = 0;
    EpisodesPanelRows rows_;
    ScreenScope scope_;
};

// The views' files in the module.
QUrl episodeCaptionView();
QUrl episodesPanelView();

} // namespace torvel
