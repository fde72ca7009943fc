/*
 * Builds the cards that lead to each way of adding a playlist and turns them into values QML can
 * read. addOptionRows() can cut the list from addPlaylistOptions() into rows, with the column
 * count from addOptionColumns(), and addOptionRowData() wraps those rows for the screen. The
 * functions keep no state between calls.
 */
#include "ui/playlists/add_playlist_options.h"

#include "frame/l10n/app_localizations.h"
#include "sources/playlist_draft.h"
#include "ui/playlists/playlists_texts.h"
#include "ui/routes/route_table.h"

#include <QVariant>

namespace torvel {

QList<AddOption> addPlaylistOptions(const AppLocalizations &l, bool canPickFiles)
{
    QList<AddOption> out;
    out << AddOption{QStringLiteral("add-playlist-xtream"),
                     QStringLiteral("server"),
                     Tone::brand,
                     catalogueText(l, PlaylistsText::modeXtream),
                     catalogueText(l, PlaylistsText::optionXtreamSubtitle),
                     addXtreamLocation()};
    out << AddOption{QStringLiteral("add-playlist-m3u-link"),
                     QStringLiteral("link"),
                     Tone::accent,
                     catalogueText(l, PlaylistsText::modeM3uUrl),
                     catalogueText(l, PlaylistsText::optionM3uLinkSubtitle),
                     addM3uLocation()};
    // Both M3U cards get their location from addM3uLocation(); only this one passes
    // M3uSource::file. When files cannot be picked, the phone card moves up to third place.
    if (canPickFiles)
        out << AddOption{QStringLiteral("add-playlist-m3u-file"),
                         QStringLiteral("uploadFile"),
                         Tone::info,
                         catalogueText(l, PlaylistsText::modeM3uFile),
                         catalogueText(l, PlaylistsText::optionM3uFileSubtitle),
                         addM3uLocation(M3uSource::file)};
    out << AddOption{QStringLiteral("add-playlist-phone"),
                     QStringLiteral("phoneLink"),
                     Tone::success,
                     catalogueText(l, PlaylistsText::optionPhone),
                     catalogueText(l, PlaylistsText::optionPhoneSubtitle),
                     QStringLiteral("/pairing")};
    return out;
}

int addOptionColumns(double width) { return width >= 600 ? 2 : 1; }

QList<QList<AddOption>> addOptionRows(const QList<AddOption> &options, int columns)
{
    QList<QList<AddOption>> rows;
    // A step of zero or less would keep the loop from advancing, so such a count becomes one.
    const int n = std::max(1, columns);
    for (qsizetype i = 0; i < options.size(); i += n) {
        // mid() stops at the end of the list, so three options in two columns give a row of two
        // and a row of one, which then gets one blank cell.
        QList<AddOption> row = options.mid(i, n);
        while (row.size() < n)
            row << AddOption{};
        rows << row;
    }
    return rows;
}

QString AddOption::toneName() const { return enumText(tone); }

QVariantList addOptionData(const QList<AddOption> &options)
{
    QVariantList out;
    for (const AddOption &o : options)
        out << QVariant::fromValue(o);
    return out;
}

QVariantList addOptionRowData(const QList<QList<AddOption>> &rows)
{
    QVariantList out;
    for (const QList<AddOption> &row : rows)
        out << QVariant::fromValue(AddOptionRow{.cells = addOptionData(row)});
    return out;
}

QVariantList welcomeFeatureData(const AppLocalizations &l)
{
    const auto feature = [&l](const char *icon, PlaylistsText text) {
        // The text is looked up now, so the values hold plain strings and do not follow a later
        // change of language.
        return QVariant::fromValue(PlaylistFeature{.icon = QString::fromLatin1(icon), .text = catalogueText(l, text)});
    };
    return {feature("lock", PlaylistsText::tipPassword), feature("sync", PlaylistsText::tipSync),
            feature("list", PlaylistsText::tipKinds)};
}

} // namespace torvel
