#pragma once
// The container's entries for the screens' reads and the user's data: the
// reader connection, the catalog, favorites and history repositories, the
// history recorder and category preferences. The lists take what parental
// control leaves out as a ParentalFilter argument.

#include "data/user_reads.h"
#include "frame/provider_container.h"

namespace torvel {

class CatalogRepository;
class CategoryPreferences;
class FavoritesRepository;
class HistoryRecorder;
class HistoryRepository;

// The client over the reader worker of the catalog database.
const Provider<CatalogDatabase> &catalogReaderProvider();

const Provider<CatalogRepository> &catalogRepositoryProvider();
const Provider<FavoritesRepository> &favoritesRepositoryProvider();
const Provider<HistoryRepository> &historyRepositoryProvider();
const Provider<HistoryRecorder> &historyRecorderProvider();
const Provider<CategoryPreferences> &categoryPrefsProvider();

} // namespace torvel
