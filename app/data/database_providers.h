#pragma once
// The container's entries for the catalog database and for the stores kept
// in it.

#include "frame/provider_container.h"

namespace torvel {

class CatalogDatabase;
class CredentialStore;

// The catalog database; start-up overrides it with the object it created.
const Provider<CatalogDatabase> &catalogDatabaseProvider();
// Platform secure storage with the encrypted fallback table of the database.
const Provider<CredentialStore> &credentialStoreProvider();

} // namespace torvel
