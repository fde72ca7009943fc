#pragma once
// Container entries of the live screens' guide reads, all over the reader
// client and the corrected clock: the now/next overlay of channel lists, the
// focused channel's now/next reader (disposed with the container: its
// request cancelled, its cache emptied) and the channel programme day service.

#include "frame/provider_container.h"

namespace torvel {

class FocusedNowNextReader;
class NowNextOverlayLoader;
class ProgrammeDayService;

const Provider<NowNextOverlayLoader> &nowNextOverlayLoaderProvider();
const Provider<FocusedNowNextReader> &focusedNowNextReaderProvider();
const Provider<ProgrammeDayService> &programmeDayServiceProvider();

} // namespace torvel
