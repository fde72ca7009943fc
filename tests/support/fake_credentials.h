#pragma once
// A credential store over a fake secure storage, for window tests whose
// playlists carry a password: put the password under passwordKeyOf(playlist)
// in `secure->entries`.

#include "data/credential_store_fallback_dao.h"
#include "data/database_providers.h"
#include "frame/credential_store.h"
#include "frame/settings/settings_providers.h"

#include "frame/support/fake_secure_storage.h"

#include <memory>

namespace torvel::test {

inline ProviderOverride fakeCredentialStore(std::shared_ptr<FakeSecureStorage> secure)
{
    return credentialStoreProvider().overrideWith([secure](ProviderRef &ref) {
        auto db = ref.read(catalogDatabaseProvider());
        auto settings = ref.read(settingsStoreProvider());
        auto fallback = std::shared_ptr<CredentialFallbackDao>(new CredentialFallbackDao(*db),
                                                               [db](CredentialFallbackDao *d) { delete d; });
        auto store = std::make_shared<CredentialStore>(secure, fallback, *settings);
        store->load();
        return std::shared_ptr<CredentialStore>(store);
    });
}

} // namespace torvel::test
