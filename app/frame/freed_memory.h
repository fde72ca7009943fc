#pragma once
// Gives the memory a large piece of work freed back to the system. The C
// library keeps freed blocks in its heaps for later allocations; after a
// sync that parsed and wrote hundreds of thousands of rows, tens of MB stay
// in them, resident, for as long as the program runs.

namespace torvel {

// Runs on a thread of the global pool (the trim walks every heap), one trim
// at a time, and returns at once; does nothing where the C library cannot
// trim.
void releaseFreedMemorySoon();

} // namespace torvel
