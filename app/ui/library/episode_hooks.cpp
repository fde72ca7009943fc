/*
 * Backs the player's episode caption and episodes side panel with the models QML draws. The panel
 * model takes its seasons and episodes from a shared EpisodeLauncher and fills its rows one season
 * at a time. A coroutine feeds progress marks into those same rows until the model's scope is
 * disposed. Choosing a season refills the rows; choosing a row closes the panel and hands the
 * episode back to the launcher.
 */
#include "ui/library/episode_hooks.h"

#include "frame/l10n/l10n.h"
#include "ui/library/episode_launcher.h"
#include "ui/library/episode_texts.h"

#include <QCoroAsyncGenerator>

#include <algorithm>

namespace torvel {

namespace {

const AppLocalizations &episodeLocalizations(const L10nTexts *texts) { return localizationsOf(texts); }

// `stream` and `alive` are taken by value so they live in the coroutine's own frame. `rows` is a
// bare pointer into the panel model and may be used only while the token is alive.
QCoro::Task<void> followEpisodeProgress(QCoro::AsyncGenerator<EpisodeProgressMap> stream, ScreenScope::Token alive,
                                        EpisodesPanelRows *rows)
{
    try {
        auto it = co_await stream.begin();
        // The model can go during either co_await, so the token is tested after each one, before
        // `rows` is touched.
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
    // Emptiness is tested before the isolate is added, since the isolate marks would make a blank
    // title look non-empty and rest() would then show a lone separator.
    const QString title = episode_->title.trimmed();
    return title.isEmpty() ? QString() : isolateFirstStrong(title);
}

QString EpisodeCaptionModel::rest() const
{
    const QString t = title();
    return t.isEmpty() ? QString() : QStringLiteral("  ·  ") + t;
}

// ---- rows -------------------------------------------------------------------------------------

void EpisodesPanelRows::showSeason(QList<Episode> episodes, QString currentKey, std::optional<Series> series)
{
    // The key is set before the reset, so rows read again because of it compare with the new key.
    // Passing progress() back in keeps the known marks across a change of season.
    currentKey_ = std::move(currentKey);
    reset(std::move(episodes), std::move(series), progress());
}

QVariant EpisodesPanelRows::ownData(const Episode &e, int role) const
{
    switch (role) {
    case LabelRole: return isolateLtr(episodeLabel(e->season, e->episode));
    case TitleRole: return e->title.trimmed();
    // -1 stands for an unknown length.
    case SecondsRole: return int(shownEpisodeSeconds(e, series()).value_or(-1));
    case CurrentRole: return e->key.toString() == currentKey_;
    default: return {};
    }
}

QHash<int, QByteArray> EpisodesPanelRows::ownRoleNames() const
{
    return {{LabelRole, "label"}, {TitleRole, "title"}, {SecondsRole, "seconds"}, {CurrentRole, "isCurrent"}};
}

// ---- panel ------------------------------------------------------------------------------------

EpisodesPanelModel::EpisodesPanelModel(std::shared_ptr<const EpisodeLauncher> launcher, Episode current,
                                       PlayerScreenHandle handle)
    : launcher_(std::move(launcher)), current_(std::move(current)), handle_(std::move(handle)),
      entries_(seasonEntriesOf({}, launcher_->episodes())), selectedSeason_(current_->season)
{
    // The initialisers above read launcher_ and current_, so those two must stay declared before
    // entries_ and selectedSeason_. The rows are filled before the watch starts, because the
    // coroutine begins running as soon as it is called.
    listSeason();
    if (const auto &watch = launcher_->services().watchProgress)
        followEpisodeProgress(watch(launcher_->playlistId(), launcher_->seriesKey().toString()), scope_.token(),
                              &rows_);
}

// The token goes dead before rows_ is destroyed, so a progress coroutine resumed later ends
// without touching the rows.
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

int EpisodesPanelModel::seasonsInitialRow() const { return seasonRowOf(entries_, current_->season); }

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
    // Another season or an empty one is listed: the first row stands in, so 0 does not prove that
    // the playing episode is there.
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
    // The thumbnail is 63 high. With a label line of 20 and a caption line of 16 the text block is
    // 20 + 4 + 16 + 4 + 32 = 76 and wins, giving 104; with 14 and 10 it is 52, so the thumbnail
    // wins and gives 91.
    const qreal thumbnail = 112.0 * 9 / 16;
    const qreal block = labelLine + 4 + captionLine + 4 + 2 * captionLine;
    return std::max(thumbnail, block) + 28;
}

void EpisodesPanelModel::selectSeason(int number)
{
    // Comes before the early return, so choosing the season already shown still keeps the controls
    // up.
    if (handle_.restartHideTimer)
        handle_.restartHideTimer();
    if (number == selectedSeason_)
        return;
    // listSeason reads selectedSeason_, and the signal makes QML read currentRow again from the
    // new rows, so the number, the list and the signal must keep this order.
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
    // Read before the panel closes, while rows_ still exists.
    const Micros resume = rows_.resumePositionOf(episode);
    // Closing lets this model go: the start holds only its own values.
    const std::shared_ptr<const EpisodeLauncher> launcher = launcher_;
    // A local copy, so that closePanel is not called through a member that its own call may
    // destroy.
    const PlayerScreenHandle handle = handle_;
    if (handle.closePanel)
        handle.closePanel();
    callPlaybackHook([launcher, episode, resume] { return launcher->playFromPanel(episode, resume); },
                     QStringLiteral("episodesPanel.play"));
}

void EpisodesPanelModel::listSeason()
{
    rows_.showSeason(episodesOfSeason(launcher_->episodes(), selectedSeason_), current_->key.toString(),
                     launcher_->series());
}

QUrl episodeCaptionView() { return QUrl(QStringLiteral("qrc:/Torvel/ui/library/EpisodeCaption.qml")); }
QUrl episodesPanelView() { return QUrl(QStringLiteral("qrc:/Torvel/ui/library/EpisodesPanel.qml")); }

} // namespace torvel
