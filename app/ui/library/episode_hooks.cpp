#include "ui/library/episode_hooks.h"

#include "frame/l10n/l10n.h"
#include "ui/library/episode_launcher.h"
#include "ui/library/episode_texts.h"

#include <QCoroAsyncGenerator>

#include <algorithm>

namespace torvel {

namespace {

const AppLocalizations &episodeLocalizations(const L10nTexts *texts) { return localizationsOf(texts); }

QCoro::Task<void> followEpisodeProgress(QCoro::AsyncGenerator<EpisodeProgressMap> stream, ScreenScope::Token alive,
                                        EpisodesPanelRows *rows)
{
    try {
        auto it = co_await stream.begin();
        while (alive.alive() && it != stream.end()) {
            rows->setProgress(*it);
            co_await ++it;
        }
    } catch (...) {
        // A failing watch leaves the last marks.
    }
}

} // namespace

// ---- caption ----------------------------------------------------------------------------------

EpisodeCaptionModel::EpisodeCaptionModel(Episode episode) : episode_(std::move(episode)) {}

QString EpisodeCaptionModel::label() const { return isolateLtr(episodeLabel(episode_->season, episode_->episode)); }

QString EpisodeCaptionModel::title() const
{
    const QString title = episode_->title.trimmed();
    return title.isEmpty() ? QString() : isolateFirstStrong(title);
}

QString EpisodeCaptionModel::rest() const
{
    const QString t = title();
    return t.isEmpty() ? QString() : QStringLiteral("  ·  ") + t;
}

// ---- rows -------------------------------------------------------------------------------------

void EpisodesPanelRows::reset(QList<Episode> episodes, QString currentKey, std::optional<Series> series)
{
    beginResetModel();
    episodes_ = std::move(episodes);
    currentKey_ = std::move(currentKey);
    series_ = std::move(series);
    endResetModel();
}

void EpisodesPanelRows::setProgress(EpisodeProgressMap progress)
{
    if (progress == progress_)
        return;
    progress_ = std::move(progress);
    if (!episodes_.isEmpty())
        emit dataChanged(index(0), index(int(episodes_.size()) - 1), {WatchedRole, FractionRole});
}

int EpisodesPanelRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(episodes_.size());
}

QVariant EpisodesPanelRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= episodes_.size())
        return {};
    const Episode &e = episodes_[index.row()];
    const auto progress = [&]() -> std::optional<EpisodeProgress> {
        const auto it = progress_.constFind(e->key.toString());
        return it == progress_.constEnd() ? std::nullopt : std::optional<EpisodeProgress>(*it);
    };
    const auto trimmed = [](const std::optional<QString> &t) { return t ? t->trimmed() : QString(); };
    switch (role) {
    case KeyRole: return e->key.toString();
    case LabelRole: return isolateLtr(episodeLabel(e->season, e->episode));
    case TitleRole: return e->title.trimmed();
    case SecondsRole: return int(shownEpisodeSeconds(e, series_).value_or(-1));
    case CurrentRole: return e->key.toString() == currentKey_;
    case WatchedRole: return isEpisodeWatched(progress(), e->durationSec);
    case FractionRole: return episodeProgressFraction(progress(), e->durationSec).value_or(-1.0);
    case ImageRole: {
        const QString image = trimmed(e->image);
        if (!image.isEmpty())
            return image;
        return series_ ? trimmed((*series_)->cover) : QString();
    }
    case PlaceholderRole: {
        const QString name = series_ ? (*series_)->name.trimmed() : QString();
        return name.isEmpty() ? episodeLabel(e->season, e->episode) : name;
    }
    default: return {};
    }
}

QHash<int, QByteArray> EpisodesPanelRows::roleNames() const
{
    return {{KeyRole, "key"},           {LabelRole, "label"},       {TitleRole, "title"},
            {SecondsRole, "seconds"},   {CurrentRole, "isCurrent"}, {WatchedRole, "watched"},
            {FractionRole, "fraction"}, {ImageRole, "image"},       {PlaceholderRole, "placeholder"}};
}

// ---- panel ------------------------------------------------------------------------------------

EpisodesPanelModel::EpisodesPanelModel(std::shared_ptr<const EpisodeLauncher> launcher, Episode current,
                                       PlayerScreenHandle handle)
    : launcher_(std::move(launcher)), current_(std::move(current)), handle_(std::move(handle)),
      entries_(seasonEntriesOf({}, launcher_->episodes())), selectedSeason_(current_->season)
{
    listSeason();
    if (const auto &watch = launcher_->services().watchProgress)
        followEpisodeProgress(watch(launcher_->playlistId(), launcher_->seriesKey().toString()), scope_.token(),
                              &rows_);
}

EpisodesPanelModel::~EpisodesPanelModel() { scope_.dispose(); }

QString EpisodesPanelModel::seriesTitle() const { return launcher_->seriesTitle(); }

int EpisodesPanelModel::playlistId() const { return int(launcher_->playlistId()); }

QVariantList EpisodesPanelModel::seasons() const
{
    QVariantList out;
    for (const SeasonEntry &e : entries_)
        out.append(int(e.number));
    return out;
}

int EpisodesPanelModel::seasonsInitialRow() const
{
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].number == current_->season)
            return int(i);
    }
    return 0;
}

QString EpisodesPanelModel::episodesKey() const
{
    return QStringLiteral("series-panel-episodes-") + QString::number(selectedSeason_);
}

int EpisodesPanelModel::currentRow() const
{
    const QList<Episode> &listed = rows_.episodes();
    const QString key = current_->key.toString();
    for (qsizetype i = 0; i < listed.size(); ++i) {
        if (listed[i]->key.toString() == key)
            return int(i);
    }
    return 0;
}

QString EpisodesPanelModel::title(L10nTexts *texts)
{
    return episodeText(episodeLocalizations(texts), EpisodeText::episodes);
}

QString EpisodesPanelModel::seasonText(L10nTexts *texts, int number)
{
    return seasonLabel(episodeLocalizations(texts), number);
}

QString EpisodesPanelModel::durationText(L10nTexts *texts, int seconds)
{
    return formatEpisodeDuration(episodeLocalizations(texts), seconds).value_or(QString());
}

qreal EpisodesPanelModel::seasonStripHeight(qreal labelLine, qreal captionLine) { return labelLine + captionLine + 28; }

qreal EpisodesPanelModel::episodeItemExtent(qreal labelLine, qreal captionLine)
{
    const qreal thumbnail = 112.0 * 9 / 16;
    const qreal block = labelLine + 4 + captionLine + 4 + 2 * captionLine;
    return std::max(thumbnail, block) + 28;
}

void EpisodesPanelModel::selectSeason(int number)
{
    if (handle_.restartHideTimer)
        handle_.restartHideTimer();
    if (number == selectedSeason_)
        return;
    selectedSeason_ = number;
    listSeason();
    emit seasonChanged();
}

void EpisodesPanelModel::rowFocused()
{
    if (handle_.restartHideTimer)
        handle_.restartHideTimer();
}

void EpisodesPanelModel::activate(int row)
{
    if (row < 0 || row >= rows_.episodes().size())
        return;
    const Episode episode = rows_.episodes()[row];
    const auto it = rows_.progress().constFind(episode->key.toString());
    const std::optional<EpisodeProgress> progress =
        it == rows_.progress().constEnd() ? std::nullopt : std::optional<EpisodeProgress>(*it);
    const Micros resume = episodeResumePosition(progress, episode->durationSec);
    // Closing lets this model go: the start holds only its own values.
    const std::shared_ptr<const EpisodeLauncher> launcher = launcher_;
    const PlayerScreenHandle handle = handle_;
    if (handle.closePanel)
        handle.closePanel();
    callPlaybackHook([launcher, episode, resume] { return launcher->playFromPanel(episode, resume); },
                     QStringLiteral("episodesPanel.play"));
}

void EpisodesPanelModel::listSeason()
{
    rows_.reset(episodesOfSeason(launcher_->episodes(), selectedSeason_), current_->key.toString(),
                launcher_->series());
}

QUrl episodeCaptionView() { return QUrl(QStringLiteral("qrc:/Torvel/ui/library/EpisodeCaption.qml")); }
QUrl episodesPanelView() { return QUrl(QStringLiteral("qrc:/Torvel/ui/library/EpisodesPanel.qml")); }

} // namespace torvel
