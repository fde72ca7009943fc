#pragma once
// The tables of the catalog database as fixed identifiers, and the table-update
// sets that writes announce (expanded by the foreign-key cascades).

#include "frame/enum_table.h"

#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace torvel {

// In schema order. search_fts is the full-text table, outside the 19 tables.
enum class TableId : uint8_t {
    playlists,
    playlistSections,
    categories,
    channels,
    channelCategories,
    movies,
    series,
    seasons,
    episodes,
    epgSources,
    epgChannels,
    epgProgrammes,
    epgMap,
    favorites,
    history,
    parentalLocks,
    settings,
    searchItems,
    credentialFallback,
    searchFts,
};
inline constexpr int kTableCount = 20;
// The tables' names in SQL.
TORVEL_ENUM_TABLE(TableId, {playlists, u"playlists"}, {playlistSections, u"playlist_sections"},
                  {categories, u"categories"}, {channels, u"channels"}, {channelCategories, u"channel_categories"},
                  {movies, u"movies"}, {series, u"series"}, {seasons, u"seasons"}, {episodes, u"episodes"},
                  {epgSources, u"epg_sources"}, {epgChannels, u"epg_channels"}, {epgProgrammes, u"epg_programmes"},
                  {epgMap, u"epg_map"}, {favorites, u"favorites"}, {history, u"history"},
                  {parentalLocks, u"parental_locks"}, {settings, u"settings"}, {searchItems, u"search_items"},
                  {credentialFallback, u"credential_fallback"}, {searchFts, u"search_fts"});
static_assert(enumTable<TableId>().size() == kTableCount);

inline QString tableSqlName(TableId table) { return enumText(table); }
inline std::optional<TableId> tableFromSqlName(const QString &name) { return parseEnum<TableId>(name); }

// A set of tables, as a bit mask.
class TableSet {
public:
    constexpr TableSet() = default;
    constexpr TableSet(std::initializer_list<TableId> tables)
    {
        for (TableId t : tables)
            bits_ |= bit(t);
    }
    static constexpr TableSet fromBits(uint32_t bits)
    {
        TableSet s;
        s.bits_ = bits;
        return s;
    }
    static constexpr TableSet all() { return fromBits((1u << kTableCount) - 1); }
    constexpr bool contains(TableId t) const { return bits_ & bit(t); }
    constexpr bool intersects(TableSet o) const { return bits_ & o.bits_; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr void insert(TableId t) { bits_ |= bit(t); }
    constexpr TableSet operator|(TableSet o) const { return fromBits(bits_ | o.bits_); }
    constexpr TableSet &operator|=(TableSet o)
    {
        bits_ |= o.bits_;
        return *this;
    }
    constexpr uint32_t bits() const { return bits_; }
    std::vector<TableId> tables() const;
    QStringList names() const;
    friend constexpr bool operator==(TableSet, TableSet) = default;

private:
    static constexpr uint32_t bit(TableId t) { return 1u << uint32_t(t); }
    uint32_t bits_ = 0;
};

enum class UpdateKind : uint8_t { insert, update, remove };

// One announced change: a table and, when known, the kind of write.
struct TableUpdate {
    TableId table;
    std::optional<UpdateKind> kind;
    friend bool operator==(const TableUpdate &, const TableUpdate &) = default;
};

// The set of updates announced for the given writes: every write plus what
// SQLite changed through ON DELETE CASCADE (a delete) and ON DELETE SET NULL
// (an update). Each update appears once.
std::vector<TableUpdate> expandTableUpdates(const std::vector<TableUpdate> &updates);
TableSet tablesOf(const std::vector<TableUpdate> &updates);

} // namespace torvel
