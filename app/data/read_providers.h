#pragma once
// The container's entries for the screens' reads and the user's data: the
// reader connection, the catalog, favorites and history repositories, the
// history recorder, category preferences, and the seam through which
// parental control says which categories a playlist's lists leave out.

#include "data/user_reads.h"
#include "frame/provider_container.h"

#include <functional>

namespace torvel {

class CatalogRepository;
class CategoryPreferences;
class FavoritesRepository;
class HistoryRecorder;
class HistoryRepository;

// The client over the reader worker of the catalog database.
const Provider<CatalogDatabase> &catalogReaderProvider();

// Whether parental control is active and which category ids of a playlist it
// excludes. Until parental control provides its own, nothing is excluded and
// it is inactive.
using ExcludedCategoryIds = std::function<ParentalFilter(qint64 playlistId)>;
const Provider<ExcludedCategoryIds> &excludedCategoryIdsProvider();

const Provider<CatalogRepository> &catalogRepositoryProvider();
const Provider<FavoritesRepository> &favoritesRepositoryProvider();
const Provider<HistoryRepository> &historyRepositoryProvider();
const Provider<HistoryRecorder> &historyRecorderProvider();
const Provider<CategoryPreferences> &categoryPrefsProvider();

} // namespace torvel
