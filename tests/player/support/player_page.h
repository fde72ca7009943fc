#pragma once
// The player page of a harness's window, as the window tests of the player
// read it.

#include "player/media_backend.h"
#include "player/player_controller.h"
#include "player/player_providers.h"
#include "start/app_providers.h"
#include "ui/player/player_screen.h"

#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/window_checks.h"

namespace torvel::test {

// The harness's clock: 2025-12-06T05:46:40Z, 06:46 in Paris.
inline const UtcTime kNow = utcFromMicros(1'765'000'000'000'000LL);

// The harness in a language, opened on a page without a video slot, with
// the application's page opener: a full-screen open pushes the player page.
inline UiHarnessOptions playerHarnessIn(const char *code)
{
    return {.settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(QLatin1String(code))}},
            .location = QStringLiteral("/about"),
            .overrides = {playerPageOnTheRouter()}};
}

// The harness's player, on the null audio output (no sound card here).
inline std::shared_ptr<PlayerController> quietPlayer(UiHarness &ui)
{
    ui.container()
        .read(mediaBackendProvider())
        ->setExtraCreationOptions({{QStringLiteral("ao"), QStringLiteral("null")}});
    return ui.container().read(playerControllerProvider());
}

// A hook action that does nothing.
inline QCoro::Task<void> noAction() { co_return; }

// The controller of the top page when that page is the player's.
inline PlayerPage *screenOf(UiHarness &ui)
{
    auto *page = servicesOf(ui)->pageScreen(ui.router().topPageId());
    return page ? page->findChild<PlayerPage *>() : nullptr;
}

// The text of a keyed item that is shown; empty otherwise.
inline QString textOf(const UiProbe &probe, const char *key)
{
    const ProbedItem *item = probe.find(QString::fromLatin1(key));
    return item && item->visible && item->text ? *item->text : QString();
}

} // namespace torvel::test
