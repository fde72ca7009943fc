#pragma once
// The ways to add a playlist offered by the welcome and add pages, and how
// their cards are laid out by width.

#include "ui/kit/theme_rules.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace torvel {

class AppLocalizations;

struct AddOption {
    QString key; // element key, "add-playlist-xtream", ...
    QString icon;
    Tone tone = Tone::brand;
    QString title;
    QString subtitle;
    QString location;
    bool operator==(const AddOption &) const = default;
};

// Xtream login, M3U link, M3U file (only when files can be picked), phone.
QList<AddOption> addPlaylistOptions(const AppLocalizations &l10n, bool canPickFiles);
// Two columns from 600 pixels of width, one below.
int addOptionColumns(double width);
// Rows of cards, filled from the start; a last row that is not full keeps
// empty cells (an empty key) so that every card takes an equal share.
QList<QList<AddOption>> addOptionRows(const QList<AddOption> &options, int columns);
// The options as maps for the cards (key, icon, tone with its Theme value
// toneValue, title, subtitle, location).
QVariantList addOptionData(const QList<AddOption> &options);

} // namespace torvel
