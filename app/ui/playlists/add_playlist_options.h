#pragma once
// The ways to add a playlist offered by the welcome and add pages, and how
// their cards are laid out by width.

#include "ui/kit/theme_rules.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class AppLocalizations;

// One card; an empty key is an empty cell of a short last row.
class AddOption {
    Q_GADGET
    QML_VALUE_TYPE(addOption)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    // The tone's name ("brand", "info", ...) and its Theme value.
    Q_PROPERTY(QString toneName READ toneName CONSTANT)
    Q_PROPERTY(int toneValue READ toneValue CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString location MEMBER location CONSTANT)

public:
    QString key; // element key, "add-playlist-xtream", ...
    QString icon;
    Tone tone = Tone::brand;
    QString title;
    QString subtitle;
    QString location;
    QString toneName() const;
    int toneValue() const { return int(tone); }
    bool operator==(const AddOption &) const = default;
};

// A row of cards for the width they have; a short last row's empty cells
// are options with an empty key.
class AddOptionRow {
    Q_GADGET
    QML_VALUE_TYPE(addOptionRow)
    // AddOption values.
    Q_PROPERTY(QVariantList cells MEMBER cells CONSTANT)

public:
    QVariantList cells;
    bool operator==(const AddOptionRow &) const = default;
};

// A line of the welcome panel: its icon and its text.
class PlaylistFeature {
    Q_GADGET
    QML_VALUE_TYPE(playlistFeature)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)

public:
    QString icon;
    QString text;
    bool operator==(const PlaylistFeature &) const = default;
};

// Xtream login, M3U link, M3U file (only when files can be picked), phone.
QList<AddOption> addPlaylistOptions(const AppLocalizations &l10n, bool canPickFiles);
// Two columns from 600 pixels of width, one below.
int addOptionColumns(double width);
// Rows of cards, filled from the start; a last row that is not full keeps
// empty cells (an empty key) so that every card takes an equal share.
QList<QList<AddOption>> addOptionRows(const QList<AddOption> &options, int columns);
// The options as the cards' values.
QVariantList addOptionData(const QList<AddOption> &options);
// The rows as the screen's values (AddOptionRow).
QVariantList addOptionRowData(const QList<QList<AddOption>> &rows);
// The welcome panel's lines (PlaylistFeature values): the password kept
// safe, the automatic sync, the kinds of playlist.
QVariantList welcomeFeatureData(const AppLocalizations &l10n);

} // namespace torvel
