#pragma once

namespace torvel {

// Makes sure libmpv can be used in this process (once; later calls do
// nothing). Throws when it cannot: the start ends there.
void ensureMediaLibrary();

} // namespace torvel
