/*
 * Expands announced writes into the full list of table changes they cause by following a fixed
 * rule table, and turns TableSet masks into table lists and SQL names. The expansion works on
 * pairs of table and kind; tablesOf then drops the kinds and merges the pairs into one mask. No
 * state is kept between calls.
 */
#include "data/table_updates.h"

#include <QStringList>

#include <algorithm>

namespace torvel {

namespace {
struct Rule {
    TableId on;
    UpdateKind resultKind;
    TableId result;
};

// The foreign keys of the schema: a delete on `on` counts as `resultKind` on
// `result`. Order matters only for the order of the expanded list.
constexpr Rule kRules[] = {
    {TableId::playlists, UpdateKind::remove, TableId::playlistSections},
    {TableId::playlists, UpdateKind::remove, TableId::categories},
    {TableId::playlists, UpdateKind::remove, TableId::channels},
    {TableId::channels, UpdateKind::remove, TableId::channelCategories},
    {TableId::categories, UpdateKind::remove, TableId::channelCategories},
    {TableId::playlists, UpdateKind::remove, TableId::movies},
    {TableId::categories, UpdateKind::update, TableId::movies},
    {TableId::playlists, UpdateKind::remove, TableId::series},
    {TableId::categories, UpdateKind::update, TableId::series},
    {TableId::playlists, UpdateKind::remove, TableId::seasons},
    {TableId::playlists, UpdateKind::remove, TableId::episodes},
    {TableId::epgSources, UpdateKind::remove, TableId::epgChannels},
    {TableId::epgSources, UpdateKind::remove, TableId::epgProgrammes},
    {TableId::playlists, UpdateKind::remove, TableId::epgMap},
    {TableId::epgSources, UpdateKind::remove, TableId::epgMap},
    {TableId::playlists, UpdateKind::remove, TableId::favorites},
    {TableId::playlists, UpdateKind::remove, TableId::history},
    {TableId::playlists, UpdateKind::remove, TableId::parentalLocks},
    {TableId::playlists, UpdateKind::remove, TableId::searchItems},
};
// Adding or removing a rule fails to compile until this count is changed too.
static_assert(std::size(kRules) == 19);
} // namespace

// Tests bits 0 to 19 in turn, so the result follows the enum whatever the insertion order, and
// higher bits let in by fromBits are ignored.
std::vector<TableId> TableSet::tables() const
{
    std::vector<TableId> out;
    for (int i = 0; i < kTableCount; ++i)
        if (contains(TableId(i)))
            out.push_back(TableId(i));
    return out;
}

QStringList TableSet::names() const
{
    QStringList out;
    for (TableId t : tables())
        out << tableSqlName(t);
    return out;
}

// Uses the work list as a stack, so later entries come out first. Removing categories gives
// categories, then series and movies as updates, then channelCategories as a remove.
std::vector<TableUpdate> expandTableUpdates(const std::vector<TableUpdate> &updates)
{
    std::vector<TableUpdate> work = updates;
    std::vector<TableUpdate> result;
    auto seen = [&](const TableUpdate &u) { return std::find(result.begin(), result.end(), u) != result.end(); };
    while (!work.empty()) {
        const TableUpdate u = work.back();
        work.pop_back();
        // An update can be queued twice before it is handled: with channelCategories and channels
        // both removed, channels queues channelCategories again.
        if (seen(u))
            continue;
        result.push_back(u);
        // Every rule triggers on a delete.
        if (u.kind && *u.kind != UpdateKind::remove)
            continue;
        // An unset kind gets here as well and is expanded like a delete.
        for (const Rule &r : kRules) {
            if (r.on != u.table)
                continue;
            const TableUpdate next{r.result, r.resultKind};
            if (!seen(next))
                work.push_back(next);
        }
    }
    return result;
}

TableSet tablesOf(const std::vector<TableUpdate> &updates)
{
    TableSet s;
    for (const auto &u : updates)
        s.insert(u.table);
    return s;
}

} // namespace torvel
