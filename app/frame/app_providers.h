#pragma once
// Small shared providers of the frame.

#include "frame/app_router.h"
#include "frame/provider_container.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace torvel {

// The router, created once per container on first use; it reads the update
// controller once and follows its update-required flag.
const Provider<AppRouter> &appRouterProvider();

// The application-support folder (database file, stored playlist files),
// created when missing. Throws StateError "Unable to get application support
// directory" when the platform gives none.
QString applicationSupportDirectory();

// A function that asks for the folder afresh at each call.
const Provider<std::function<QCoro::Task<QString>()>> &applicationSupportDirectoryProvider();
QCoro::Task<QString> appSupportDirectoryPath();

} // namespace torvel
