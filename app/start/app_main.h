#pragma once

#include "frame/app_ready_hooks.h"
#include "frame/provider_container.h"

#include <QCoroTask>

#include <memory>

class QQmlApplicationEngine;
struct TorvelHostInterface;

namespace torvel {

class CatalogDatabase;

// What the start-up sequence builds and keeps for the whole process.
struct AppSession {
    std::shared_ptr<CatalogDatabase> database;
    std::unique_ptr<ProviderContainer> container;
    AppReadyHooks hooks;
    std::unique_ptr<QCoro::Task<void>> hooksRun;
};

// The start-up sequence: media library, library notices, date data,
// database, settings, device profile, update controller, container, hooks,
// root screen, and the app-ready hooks after the first frame. Completes once
// the root is shown; the hooks run later. `onHooksDone` is called after they
// ran (for a headless start that ends there).
QCoro::Task<void> startApplication(AppSession &session, QQmlApplicationEngine &engine,
                                   std::function<void()> onHooksDone = {});

// The database's part of the quit after an installer took over: the worker
// stops on a pool thread (it finishes what is queued, then closes its
// connection), so that the quit's bound holds whatever a job does; the
// client closes once the worker has.
QCoro::Task<void> closeDatabaseForQuit(std::shared_ptr<CatalogDatabase> database);

// Runs the application: creates the toolkit objects, runs the start-up
// sequence and the event loop until the window is closed. Returns the exit code.
// `host`: what torvel_player offers (channels, window, single instance), or null.
int appMain(int argc, char **argv, const TorvelHostInterface *host = nullptr);

} // namespace torvel
