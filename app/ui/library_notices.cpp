/*
 * Keeps one process-wide list of library names and licences, which registerLibraryNotices fills
 * and libraryNotices hands out by reference; until the first registration that list is empty.
 */
#include "ui/library_notices.h"

#include <mutex>

namespace torvel {

namespace {
std::vector<LibraryNotice> &registry()
{
    // Made on first use, so it does not depend on the order in which static objects are
    // initialised.
    static std::vector<LibraryNotice> notices;
    return notices;
}
} // namespace

void registerLibraryNotices()
{
    static std::once_flag once;
    // Two threads may call at once: one fills the list and the other waits until it is full.
    std::call_once(once, [] {
        registry() = {
            {QStringLiteral("Qt"), QStringLiteral("LGPL-3.0-only")},
            {QStringLiteral("QCoro"), QStringLiteral("MIT")},
            {QStringLiteral("libmpv"), QStringLiteral("LGPL-2.1-or-later")},
            {QStringLiteral("FFmpeg"), QStringLiteral("LGPL-2.1-or-later")},
            {QStringLiteral("SQLite"), QStringLiteral("Public domain")},
            {QStringLiteral("OpenSSL"), QStringLiteral("Apache-2.0")},
            {QStringLiteral("zlib"), QStringLiteral("Zlib")},
            {QStringLiteral("JSON for Modern C++"), QStringLiteral("MIT")},
            {QStringLiteral("libqrencode"), QStringLiteral("LGPL-2.1-or-later")},
            {QStringLiteral("QtKeychain"), QStringLiteral("BSD-3-Clause")},
            {QStringLiteral("ICU"), QStringLiteral("Unicode-3.0")},
            {QStringLiteral("Noto fonts"), QStringLiteral("OFL-1.1")},
        };
    });
}

const std::vector<LibraryNotice> &libraryNotices() { return registry(); }

} // namespace torvel
