// The compact channel table: every row gives back the channel it was built
// from, field for field (absent and empty texts, numbers, maps, category
// ids, texts UTF-8 cannot carry); the fields read in place agree with the
// record; rows of two tables compare as their channels do.

#include "data/channel_table.h"
#include "data/item_key.h"

#include <gtest/gtest.h>

using namespace torvel;

namespace {

// Fills only the fields the rows below have in common and leaves the rest at their defaults, so a
// row sets just what it is there to test. The key needs a two-character prefix, which is cut off
// for the URL: "x:1" gives one that ends in "/1.ts". Id, playlist and generation are the same in
// all rows; the key tells them apart.
Channel::Data plain(const QString &key, const QString &name)
{
    Channel::Data d;
    d.id = 11;
    d.playlistId = 3;
    d.key = parseItemKey(key);
    d.name = name;
    d.url = QStringLiteral("http://tv.example/live/u/p/") + key.mid(2) + QStringLiteral(".ts");
    d.gen = 4;
    return d;
}

// Row 0 has to stay the one with every field given: the comparison test below takes it as its base
// and clears or changes one field at a time, which would be no change on a field that was never
// set.
std::vector<Channel> variedChannels()
{
    std::vector<Channel> out;
    // Every field given.
    Channel::Data full = plain(QStringLiteral("x:1"), QStringLiteral("Al Jazeera الجزيرة 📺"));
    full.number = 101;
    full.tvgName = QStringLiteral("AJ");
    full.logo = QStringLiteral("http://img.example/1.png");
    full.epgXmlId = QStringLiteral("aj.qa");
    full.streamId = QStringLiteral("1");
    full.headers = {{QStringLiteral("User-Agent"), QStringLiteral("Box/1")}};
    full.kodiProps = {{QStringLiteral("inputstream"), QStringLiteral("adaptive")}};
    // A null text between two filled ones must keep its place, so that the list comes back with
    // three entries.
    full.categoryExtIds = {QStringLiteral("12"), QString(), QStringLiteral("أخبار")};
    full.catchupMode = CatchupMode::xc;
    full.catchupDays = 7;
    full.catchupSource = QStringLiteral("?utc={utc}");
    full.catchupCorrectionH = -1.5;
    full.epgShiftMin = 30;
    full.isRadio = true;
    full.isAdult = true;
    full.drm = true;
    // The value ends in 123456 microseconds past a whole second, so keeping only seconds or
    // milliseconds would not give it back.
    full.addedAt = UtcMicros(UtcMicros::duration(1'700'000'000'123'456LL));
    out.emplace_back(full);
    // Nothing optional; number 0 is a number.
    Channel::Data bare = plain(QStringLiteral("x:2"), QStringLiteral("Two"));
    bare.number = 0;
    out.emplace_back(bare);
    // Optional texts given empty are not absent ones.
    Channel::Data empties = plain(QStringLiteral("u:abc"), QString());
    // Present but null, while the texts below are present and empty. For all of them has_value()
    // is true, unlike for an optional that was never set.
    empties.tvgName = QString();
    empties.logo = QStringLiteral("");
    empties.streamId = QStringLiteral("");
    empties.catchupSource = QStringLiteral("");
    empties.nameNorm = QStringLiteral("");
    empties.epgNameKey = QStringLiteral("");
    empties.headers = full.headers;
    out.emplace_back(empties);
    // A lone surrogate, which UTF-8 cannot carry, between plain rows.
    Channel::Data broken =
        plain(QStringLiteral("x:4"), QStringLiteral("Bad ") + QChar(0xD800) + QStringLiteral(" end"));
    broken.number = 4;
    broken.logo = QStringLiteral("http://img.example/4.png");
    broken.categoryExtIds = {QStringLiteral("9")};
    out.emplace_back(broken);
    // A plain row after the broken one shows that the rows behind it are still read from the right
    // place. Its category "12" and its Kodi properties repeat values of row 0, and both rows must
    // give them back.
    Channel::Data last = plain(QStringLiteral("x:5"), QStringLiteral("Five"));
    last.number = 5;
    last.categoryExtIds = {QStringLiteral("12")};
    last.kodiProps = full.kodiProps;
    out.emplace_back(last);
    return out;
}

TEST(ChannelTable, EveryRowGivesBackItsChannelAndReadsItsFieldsInPlace)
{
    const std::vector<Channel> channels = variedChannels();
    const ChannelTablePtr table = ChannelTable::of(channels);
    // Stops the test on a wrong size, because the loop uses the table's row numbers as indexes
    // into channels.
    ASSERT_EQ(table->size(), qsizetype(channels.size()));
    for (qsizetype row = 0; row < table->size(); ++row) {
        SCOPED_TRACE(channels[size_t(row)]->key.text().toStdString());
        const Channel &c = channels[size_t(row)];
        const Channel back = table->channel(row);
        EXPECT_EQ(back, c);
        EXPECT_EQ(back->tvgName.has_value(), c->tvgName.has_value());
        EXPECT_EQ(back->logo.has_value(), c->logo.has_value());
        EXPECT_EQ(back->streamId.has_value(), c->streamId.has_value());
        EXPECT_EQ(back->catchupSource.has_value(), c->catchupSource.has_value());
        // QString's == takes a null and an empty text as equal, so the comparisons of values
        // cannot tell them apart and this needs a check of its own.
        EXPECT_EQ(back->nameNorm.isNull(), c->nameNorm.isNull());
        EXPECT_EQ(table->id(row), c->id);
        EXPECT_EQ(table->playlistId(row), c->playlistId);
        EXPECT_EQ(table->key(row), c->key);
        EXPECT_EQ(table->number(row), c->number);
        EXPECT_EQ(table->name(row), c->name);
        EXPECT_EQ(table->nameNorm(row), c->nameNorm);
        EXPECT_EQ(table->logo(row), c->logo);
        EXPECT_EQ(table->categoryExtIds(row), c->categoryExtIds);
        EXPECT_EQ(table->isRadio(row), c->isRadio);
        EXPECT_EQ(table->drm(row), c->drm);
        EXPECT_TRUE(table->keyUtf8(row) == c->key.text().toUtf8());
        // The same key with one more character, such as "x:10" against "x:1": a comparison that
        // stopped at the end of the shorter text would wrongly match.
        EXPECT_FALSE(table->keyUtf8(row) == (c->key.text() + QStringLiteral("0")).toUtf8());
        EXPECT_TRUE(table->rowEquals(row, *table, row));
    }
    EXPECT_FALSE(table->channel(0)->name.isEmpty());
    // No channels give a table without rows, not a null pointer: the result is dereferenced here.
    EXPECT_TRUE(ChannelTable::of({})->empty());
}

TEST(ChannelTable, RowsOfTwoTablesCompareAsTheirChannels)
{
    const std::vector<Channel> channels = variedChannels();
    const ChannelTablePtr a = ChannelTable::of(channels);
    const ChannelTablePtr b = ChannelTable::of(channels);
    for (qsizetype row = 0; row < a->size(); ++row)
        EXPECT_TRUE(a->rowEquals(row, *b, row)) << row;
    EXPECT_FALSE(a->rowEquals(0, *b, 1));

    // One field changed at a time: the rows differ.
    const Channel::Data base = channels[0].data();
    // Absent and empty are separate cases for the logo, as each must differ from the base's filled
    // one. The categories change once in count, from three to two, and once in text with the count
    // kept.
    const std::vector<std::pair<const char *, std::function<void(Channel::Data &)>>> changes = {
        {"number", [](Channel::Data &d) { d.number = 102; }},
        {"number absent", [](Channel::Data &d) { d.number.reset(); }},
        {"name", [](Channel::Data &d) { d.name += QStringLiteral("!"); }},
        {"logo absent", [](Channel::Data &d) { d.logo.reset(); }},
        {"logo empty", [](Channel::Data &d) { d.logo = QStringLiteral(""); }},
        {"url", [](Channel::Data &d) { d.url = QStringLiteral("http://other/"); }},
        {"headers", [](Channel::Data &d) { d.headers.clear(); }},
        {"kodi props", [](Channel::Data &d) { d.kodiProps[QStringLiteral("x")] = QStringLiteral("y"); }},
        {"categories", [](Channel::Data &d) { d.categoryExtIds.removeLast(); }},
        {"category text", [](Channel::Data &d) { d.categoryExtIds[0] = QStringLiteral("13"); }},
        {"catchup days", [](Channel::Data &d) { d.catchupDays = 6; }},
        {"correction", [](Channel::Data &d) { d.catchupCorrectionH.reset(); }},
        {"shift", [](Channel::Data &d) { d.epgShiftMin = 31; }},
        {"added", [](Channel::Data &d) { d.addedAt.reset(); }},
        {"drm", [](Channel::Data &d) { d.drm = false; }},
        {"generation", [](Channel::Data &d) { d.gen = 5; }},
    };
    for (const auto &[what, change] : changes) {
        // A fresh copy for each case, so that one change does not carry over into the next.
        Channel::Data d = base;
        change(d);
        const ChannelTablePtr changed = ChannelTable::of({Channel(d)});
        // Asked from both sides, since the two tables differ in size: one holds all the varied
        // rows, the other just the changed one.
        EXPECT_FALSE(a->rowEquals(0, *changed, 0)) << what;
        EXPECT_FALSE(changed->rowEquals(0, *a, 0)) << what;
    }
}

} // namespace
