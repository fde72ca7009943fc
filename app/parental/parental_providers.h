#pragma once
// The container's entries of parental control.

#include "frame/provider_container.h"
#include "parental/excluded_category_ids.h"
#include "parental/parental_controller.h"

namespace torvel {

// The hasher of new PINs: 30000 iterations over the secure random source.
const Provider<PinHasher> &pinHasherProvider();
// How the PIN is asked for. The application installs the PIN page on its
// router (pinPromptOnTheRouter); a container without a router keeps this
// default, which accepts no PIN.
const Provider<ParentalController::PinPrompt> &pinPromptProvider();
// How a new PIN is chosen before the first lock. Until the PIN setup screen
// installs it, none is.
const Provider<ParentalController::PinSetup> &pinSetupProvider();
// The one controller of the application; its temporary unlocks end when the
// user leaves the application (AppLeaveWatch).
const Provider<ParentalController> &parentalControllerProvider();
// The categories of the playlist that the search, the All lists, the
// favorites and continue watching leave out, one value per playlist id, made
// on first read and kept.
const Provider<ExcludedCategoryIds> &excludedCategoryIdsProvider(qint64 playlistId);

} // namespace torvel
