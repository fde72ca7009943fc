#pragma once
// The container's entries for the catalog database and for the stores kept
// in it.

#include "frame/provider_container.h"

#include <QCoroTask>

#include <functional>
#include <vector>

namespace torvel {

class CatalogDatabase;
class CredentialStore;
struct EpgSourceState;

// The catalog database; start-up overrides it with the object it created.
const Provider<CatalogDatabase> &catalogDatabaseProvider();
// Platform secure storage with the encrypted fallback table of the database.
const Provider<CredentialStore> &credentialStoreProvider();

// Every guide source, ordered by id, read afresh at each call; a database
// failure reaches the caller.
using GuideSourcesQuery = std::function<QCoro::Task<std::vector<EpgSourceState>>()>;
const Provider<GuideSourcesQuery> &guideSourcesProvider();

} // namespace torvel
