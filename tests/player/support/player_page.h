#pragma once
// The player page of a harness's window, as the window tests of the player
// read it.

#include "ui/player/player_screen.h"

#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/window_checks.h"

namespace torvel::test {

// The controller of the top page when that page is the player's.
inline PlayerScreen *screenOf(UiHarness &ui)
{
    auto *page = servicesOf(ui)->pageScreen(ui.router().topPageId());
    return page ? page->findChild<PlayerScreen *>() : nullptr;
}

// The text of a keyed item that is shown; empty otherwise.
inline QString textOf(const UiProbe &probe, const char *key)
{
    const ProbedItem *item = probe.find(QString::fromLatin1(key));
    return item && item->visible && item->text ? *item->text : QString();
}

} // namespace torvel::test
