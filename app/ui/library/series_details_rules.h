#pragma once
// Rules of the series details page: what the page shows, which case the
// episodes pane takes, the main button, the pane's error text, the fixed
// extents of the wide lists, the page's Back key and the episode card's
// lines. Pure functions over plain values.

#include "data/repo_unavailable.h"
#include "frame/enum_table.h"
#include "frame/l10n/app_localizations.h"
#include "ui/kit/tile_rules.h"
#include "ui/library/episode_rules.h"

#include <QString>

#include <optional>

namespace torvel {

enum class SeriesPageView { skeleton, gone, page };
TORVEL_ENUM_TABLE(SeriesPageView, {skeleton, u"skeleton"}, {gone, u"gone"}, {page, u"page"});

struct SeriesPageInputs {
    bool activeKnown = false;  // the active playlist id was read
    bool hasPlaylist = false;  // and there is one
    bool seriesLoaded = false; // the row watch delivered a row, none or an error
    bool hasSeries = false;    // a row, or the details' series
    bool detailsLoading = false;
    bool hasDetails = false;
    bool detailsHaveEpisodes = false;
};
// The first rule that applies: no playlist read yet, the skeleton; none,
// gone; the row not delivered yet, the skeleton; no series anywhere, the
// skeleton while the details load, else the page only when the details
// list episodes; otherwise the page.
SeriesPageView seriesPageView(const SeriesPageInputs &in);

enum class EpisodesPaneCase { skeleton, list, empty, error };
TORVEL_ENUM_TABLE(EpisodesPaneCase, {skeleton, u"skeleton"}, {list, u"list"}, {empty, u"empty"}, {error, u"error"});
// No details: the skeleton while loading, else the load error; details:
// the list with episodes, else the empty state.
EpisodesPaneCase episodesPaneCase(bool hasDetails, bool hasEpisodes, bool loading);

// The pane's message for a failed load: sign-in kinds apart.
QString episodesLoadErrorText(const AppLocalizations &l10n, RepoErrorKind kind);

struct SeriesMainButton {
    QString label;
    QString icon; // "history" when resuming, else "play"
    bool enabled = false;
    bool operator==(const SeriesMainButton &) const = default;
};
// "Play" (disabled) without a target, "Watch again", "Resume S1 E4",
// "Watch S1 E1"; the label in a left-to-right isolate.
SeriesMainButton seriesMainButton(const AppLocalizations &l10n, const std::optional<WatchTarget> &target);

// The wide page from 720.
bool seriesPageWide(double width);

// The wide episode list's fixed extent: the larger of the 176 px thumbnail
// at 16:9 and the text block (title, 4, meta, 4, two plot lines), plus 28
// of padding and a 12 px gap. Lines scaled by `textScale`.
double seriesEpisodeExtent(const LineStyle &title, const LineStyle &meta, const LineStyle &plot, double textScale);
// The season strip's height: the chip's two lines plus 32.
double seriesSeasonStripHeight(const LineStyle &label, const LineStyle &caption, double textScale);

// Where the focus is when Back comes.
enum class SeriesFocusZone { episodes, seasons, elsewhere };
enum class SeriesBackAction { toSeasons, toWatch, leave };
// Episodes → the strip (or, without a strip, the main button); the strip
// → the main button; elsewhere, or when the main button cannot take the
// focus, the page leaves.
SeriesBackAction seriesBackAction(SeriesFocusZone zone, bool stripShown, bool watchFocusable);

// The plot's lines on a card: one when both the duration and the watched
// mark show, else two.
int episodePlotLines(bool durationShown, bool watchedShown);

} // namespace torvel
