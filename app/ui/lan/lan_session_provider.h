#pragma once
// The container's one LAN session controller: the pairing screen and the LAN
// backup screen run their sessions through it, and disposing the container
// disposes it (its server stops, its event stream closes).

#include "frame/provider_container.h"
#include "lan/lan_session_controller.h"

namespace torvel {

// Made on first read from the container's playlist service, duplicate
// lookup, probes, backup service, support folder, device profile (its model
// as the device's name), candidate lister, server factory and LAN clock.
const Provider<LanSessionController> &lanSessionControllerProvider();

} // namespace torvel
