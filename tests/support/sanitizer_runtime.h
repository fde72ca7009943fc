#pragma once
// Whether the process runs with a sanitizer's runtime. The test programs
// are compiled alike in the plain and the sanitizer build (only the
// application's code is instrumented), so this is asked at run time.

#include <dlfcn.h>

namespace torvel::test {

// AddressSanitizer keeps freed memory in a quarantine of its own (hundreds
// of megabytes), so the process's resident memory says nothing there about
// what the code holds.
inline bool underAddressSanitizer() { return ::dlsym(RTLD_DEFAULT, "__asan_init") != nullptr; }

// A sanitizer's runtime opens descriptors of its own while it checks memory
// (UndefinedBehaviorSanitizer's type checks use a pipe): with none left it
// reports faults that are not there.
inline bool underAnySanitizer()
{
    return underAddressSanitizer() || ::dlsym(RTLD_DEFAULT, "__ubsan_handle_dynamic_type_cache_miss") != nullptr;
}

} // namespace torvel::test
