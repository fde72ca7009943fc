/*
 * Turns plain values into the decisions of the series page: which view and which episodes pane
 * show, how the main button reads, how tall the wide lists' items are and where Back leads. The
 * functions keep no state between calls, so equal inputs give equal answers. Within a function the
 * order of the tests is the rule, because the first match returns.
 */
#include "ui/library/series_details_rules.h"

#include "frame/l10n/l10n.h"
#include "ui/library/series_details_texts.h"

#include <algorithm>

namespace torvel {

SeriesPageView seriesPageView(const SeriesPageInputs &in)
{
    if (!in.activeKnown)
        return SeriesPageView::skeleton;
    if (!in.hasPlaylist)
        return SeriesPageView::gone;
    if (!in.seriesLoaded)
        return SeriesPageView::skeleton;
    // With no series the details alone can carry the page: a finished load listing three episodes
    // gives the page, one listing none gives gone.
    if (!in.hasSeries) {
        if (in.detailsLoading)
            return SeriesPageView::skeleton;
        return in.hasDetails && in.detailsHaveEpisodes ? SeriesPageView::page : SeriesPageView::gone;
    }
    return SeriesPageView::page;
}

EpisodesPaneCase episodesPaneCase(bool hasDetails, bool hasEpisodes, bool loading)
{
    // Loading matters only while there are no details, so a refresh keeps the list on screen
    // instead of falling back to the skeleton.
    if (!hasDetails)
        return loading ? EpisodesPaneCase::skeleton : EpisodesPaneCase::error;
    return hasEpisodes ? EpisodesPaneCase::list : EpisodesPaneCase::empty;
}

QString episodesLoadErrorText(const AppLocalizations &l10n, RepoErrorKind kind)
{
    const bool signIn = kind == RepoErrorKind::authBlocked || kind == RepoErrorKind::credentialsMissing;
    return seriesDetailsText(l10n, signIn ? SeriesDetailsText::loadErrorSignIn : SeriesDetailsText::loadErrorOther);
}

SeriesMainButton seriesMainButton(const AppLocalizations &l10n, const std::optional<WatchTarget> &target)
{
    if (!target)
        return {seriesDetailsText(l10n, SeriesDetailsText::play), QStringLiteral("play"), false};
    // Tested before resume, so a target with both flags set reads as watch again and carries no
    // episode label.
    if (target->rewatch)
        return {seriesDetailsText(l10n, SeriesDetailsText::watchAgain), QStringLiteral("play"), true};
    const QString label = isolateLtr(episodeLabel(target->episode->season, target->episode->episode));
    if (target->resume)
        return {seriesDetailsText(l10n, SeriesDetailsText::resume, label), QStringLiteral("history"), true};
    return {seriesDetailsText(l10n, SeriesDetailsText::watch, label), QStringLiteral("play"), true};
}

bool seriesPageWide(double width) { return width >= 720; }

double seriesEpisodeExtent(const LineStyle &title, const LineStyle &meta, const LineStyle &plot, double textScale)
{
    const double thumb = 176.0 * 9 / 16;
    const double text = scaledLineHeight(title, textScale) + 4 + scaledLineHeight(meta, textScale) + 4 +
                        2 * scaledLineHeight(plot, textScale);
    // The thumbnail is 99 high: a text block of 90 gives 99 + 40 = 139, one of 120 gives 160.
    return std::max(thumb, text) + 28 + 12;
}

double seriesSeasonStripHeight(const LineStyle &label, const LineStyle &caption, double textScale)
{
    return scaledLineHeight(label, textScale) + scaledLineHeight(caption, textScale) + 32;
}

SeriesBackAction seriesBackAction(SeriesFocusZone zone, bool stripShown, bool watchFocusable)
{
    switch (zone) {
    case SeriesFocusZone::episodes:
        if (stripShown)
            return SeriesBackAction::toSeasons;
        return watchFocusable ? SeriesBackAction::toWatch : SeriesBackAction::leave;
    case SeriesFocusZone::seasons: return watchFocusable ? SeriesBackAction::toWatch : SeriesBackAction::leave;
    case SeriesFocusZone::elsewhere: break;
    }
    return SeriesBackAction::leave;
}

int episodePlotLines(bool durationShown, bool watchedShown) { return durationShown && watchedShown ? 1 : 2; }

} // namespace torvel
