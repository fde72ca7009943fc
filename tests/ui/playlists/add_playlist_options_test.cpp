// The ways to add a playlist and the layout of their cards.

#include "ui/playlists/add_playlist_options.h"

#include "frame/l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

// Checks the add-playlist options as plain data, with no window: options are built for a language,
// laid into rows by column count, then wrapped as QVariants. Whole key lists are compared, so
// order, row breaks and padding cells all count, and this helper reduces a row to its keys for
// that.
QStringList keysOf(const QList<AddOption> &row)
{
    QStringList keys;
    for (const AddOption &o : row)
        keys << o.key;
    return keys;
}

TEST(AddPlaylistOptions, TheFileCardNeedsAFilePickerAndRowsKeepEmptyCells)
{
    const AppLocalizationsEn en;
    struct Case {
        bool files;
        double width;
        QList<QStringList> rows;
    } cases[] = {
        {false, 600, {{"add-playlist-xtream", "add-playlist-m3u-link"}, {"add-playlist-phone", ""}}},
        {true,
         600,
         {{"add-playlist-xtream", "add-playlist-m3u-link"}, {"add-playlist-m3u-file", "add-playlist-phone"}}},
        {false, 599, {{"add-playlist-xtream"}, {"add-playlist-m3u-link"}, {"add-playlist-phone"}}},
    };
    for (const Case &c : cases) {
        // 600 is the narrowest width here that gives two columns; 599 gives one. Three options in
        // two columns leave the last row one short, and its filler cell has an empty key.
        const auto rows = addOptionRows(addPlaylistOptions(en, c.files), addOptionColumns(c.width));
        QList<QStringList> keys;
        for (const auto &row : rows)
            keys << keysOf(row);
        EXPECT_EQ(keys, c.rows) << c.files << " " << c.width;
    }

    // With the file card included, the phone option moves from index 2 to index 3.
    const QList<AddOption> all = addPlaylistOptions(en, true);
    QStringList locations;
    for (const AddOption &o : all)
        locations << o.location;
    EXPECT_EQ(locations, (QStringList{"/playlists/add/xtream", "/playlists/add/m3u", "/playlists/add/m3u?source=file",
                                      "/pairing"}));
    EXPECT_EQ(all.first().title, QStringLiteral("Xtream login"));
    // Index 2 is the file card, read back out of its QVariant.
    EXPECT_EQ(addOptionData(all).value(2).value<AddOption>().toneName(), QStringLiteral("info"));
    EXPECT_EQ(addPlaylistOptions(AppLocalizationsFr(), false).first().title, QStringLiteral("Connexion Xtream"));

    const QVariantList rows = addOptionRowData(addOptionRows(all, 2));
    // Stops the test here on a wrong count, since at(1) below needs a second row.
    ASSERT_EQ(rows.size(), 2);
    // Row 1, cell 1 of two columns is option 1 * 2 + 1 = 3, the phone card.
    EXPECT_EQ(rows.at(1).value<AddOptionRow>().cells.value(1).value<AddOption>().key,
              QStringLiteral("add-playlist-phone"));
}

TEST(AddPlaylistOptions, TheWelcomeFeaturesAreIconsWithTheirTexts)
{
    QStringList icons;
    for (const QVariant &feature : welcomeFeatureData(AppLocalizationsEn()))
        icons << feature.value<PlaylistFeature>().icon;
    EXPECT_EQ(icons, (QStringList{"lock", "sync", "list"}));
    // Arabic is checked only for a text being present, not for its wording.
    for (const QVariant &feature : welcomeFeatureData(AppLocalizationsAr()))
        EXPECT_FALSE(feature.value<PlaylistFeature>().text.isEmpty());
}

} // namespace
} // namespace torvel
