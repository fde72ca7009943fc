#pragma once
// The container's entries of the LAN area below the screens: how the pairing
// page's addresses are listed, how its servers are made and the clock its
// sessions run on. Tests put loopback candidates, servers on a free port and
// a hand-moved clock in their place.

#include "frame/provider_container.h"
#include "frame/timer_clock.h"
#include "lan/lan_session_controller.h"

#include <vector>

namespace torvel {

// listLanCandidates over this machine's interfaces and default routes.
const Provider<LanCandidateLister> &lanCandidateListerProvider();
// Servers on the session's clock with the pairing page's ports.
const Provider<LanServerFactory> &lanServerFactoryProvider();
// The monotonic clock of the pairing page.
const Provider<TimerClock> &lanTimerClockProvider();

// The loopback run of the program (TORVEL_LAN_LOOPBACK=1): the pairing page
// listens on 127.0.0.1 only and takes phones on this machine, so that a
// browser beside the program stands for the phone and nothing is opened to
// the network. Off by default.
bool lanLoopbackFromEnvironment();
// The candidate lister and server factory of the loopback run.
std::vector<ProviderOverride> lanLoopbackOverrides();

// The backup service as the pairing server asks it whether a backup runs.
std::shared_ptr<LanBackupAccess> lanBackupAccessOf(std::shared_ptr<BackupService> service);

} // namespace torvel
