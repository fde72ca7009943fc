#pragma once
// The container's entry for the router.

#include "frame/provider_container.h"
#include "ui/routes/app_router.h"

namespace torvel {

// The router, created once per container on first use; it reads the update
// controller once and follows its update-required flag.
const Provider<AppRouter> &appRouterProvider();

} // namespace torvel
