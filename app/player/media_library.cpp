/*
 * Starts and destroys a throwaway libmpv player to prove that later ones can start, leaving the
 * whole process with the C numeric locale they need.
 */
#include "player/media_library.h"

#include <mpv/client.h>

#include <clocale>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>

namespace torvel {

void ensureMediaLibrary()
{
    static std::once_flag once;
    // A run that throws does not count as done, so the next call probes again; callers on other
    // threads wait for a running probe.
    std::call_once(once, [] {
        // libmpv refuses to start unless numbers are parsed the C way.
        std::setlocale(LC_NUMERIC, "C");
        mpv_handle *probe = mpv_create();
        if (!probe) {
            const std::string dashes(160, '-');
            std::fprintf(stderr,
                         "%s\nThe media library (libmpv client API %lu.%lu) could not be started. Playback needs "
                         "libmpv and its FFmpeg libraries; install the libmpv2 package.\n%s\n",
                         dashes.c_str(), (unsigned long)(MPV_CLIENT_API_VERSION >> 16),
                         (unsigned long)(MPV_CLIENT_API_VERSION & 0xffff), dashes.c_str());
            throw std::runtime_error("libmpv could not create a player");
        }
        mpv_terminate_destroy(probe);
    });
}

} // namespace torvel
