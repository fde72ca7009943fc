/*
 * Builds the parental control objects on first read and ties their lifetimes to what they use. The
 * controller's entry reads the settings, database, hasher, PIN callbacks and clock from the
 * container, and the excluded-ids entry reads the controller in turn. Each shared pointer's
 * deleter holds the objects its value refers to, so teardown runs from the dependent object to its
 * sources.
 */
#include "parental/parental_providers.h"

#include "data/database_providers.h"
#include "frame/app_clock.h"
#include "frame/app_leave_watch.h"
#include "frame/settings/settings_providers.h"

namespace torvel {

const Provider<PinHasher> &pinHasherProvider()
{
    static const Provider<PinHasher> p("pinHasherProvider",
                                       [](ProviderRef &) { return std::make_shared<PinHasher>(); });
    return p;
}

const Provider<ParentalController::PinPrompt> &pinPromptProvider()
{
    static const Provider<ParentalController::PinPrompt> p("pinPromptProvider", [](ProviderRef &) {
        // The lambda captures nothing. A replacement that captures must keep its closure alive
        // while the task runs, because a coroutine reads captures from the closure, not from its
        // own frame.
        return std::make_shared<ParentalController::PinPrompt>(
            [](PinPurpose, std::optional<qint64>) -> QCoro::Task<bool> { co_return false; });
    });
    return p;
}

const Provider<ParentalController::PinSetup> &pinSetupProvider()
{
    static const Provider<ParentalController::PinSetup> p("pinSetupProvider", [](ProviderRef &) {
        return std::make_shared<ParentalController::PinSetup>([]() -> QCoro::Task<bool> { co_return false; });
    });
    return p;
}

const Provider<ParentalController> &parentalControllerProvider()
{
    static const Provider<ParentalController> p("parentalControllerProvider", [](ProviderRef &ref) {
        auto settings = ref.read(settingsStoreProvider());
        auto db = ref.read(catalogDatabaseProvider());
        auto hasher = ref.read(pinHasherProvider());
        auto prompt = ref.read(pinPromptProvider());
        auto setup = ref.read(pinSetupProvider());
        // The two callbacks are passed by value, so the controller works with its own copies,
        // while the hasher stays shared.
        auto *controller =
            new ParentalController(*settings, *db, hasher, *prompt, *setup, *ref.read(nowSourceProvider()));
        auto *leave = new AppLeaveWatch(controller);
        QObject::connect(leave, &AppLeaveWatch::left, controller, &ParentalController::relockTemporaryUnlocks);
        // The controller keeps references: hold the store and the database as long as it lives.
        return std::shared_ptr<ParentalController>(controller, [settings, db](ParentalController *c) { delete c; });
    });
    return p;
}

const Provider<ExcludedCategoryIds> &excludedCategoryIdsProvider(qint64 playlistId)
{
    static ProviderFamily<ExcludedCategoryIds, qint64> family(
        "excludedCategoryIdsProvider", [](ProviderRef &ref, const qint64 &id) {
            auto controller = ref.read(parentalControllerProvider());
            // The deleter destroys the value first and lets go of the controller afterwards.
            return std::shared_ptr<ExcludedCategoryIds>(new ExcludedCategoryIds(*controller, id),
                                                        [controller](ExcludedCategoryIds *v) { delete v; });
        });
    return family(playlistId);
}

} // namespace torvel
