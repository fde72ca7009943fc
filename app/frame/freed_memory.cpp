#include "frame/freed_memory.h"

#include <QThreadPool>

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace torvel {

void releaseFreedMemorySoon()
{
#if defined(__GLIBC__)
    QThreadPool::globalInstance()->start([] {
        // One trim at a time: the C library sets its heaps up on the first
        // call without a lock, and where nothing was allocated from them yet
        // (AddressSanitizer's allocator in their place) two first calls at
        // once walk heaps still being set up. A second trim waits for the
        // first, then gives back what was freed meanwhile.
        static std::mutex trimming;
        const std::lock_guard lock(trimming);
        malloc_trim(0);
    });
#endif
}

} // namespace torvel
