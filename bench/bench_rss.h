#pragma once
// Resident set readings of benchmarks: the current size, and the peak since
// the last reset (shared with the tests).

#include "support/rss_reading.h"

namespace torvel::bench {

using test::resetPeak;
using test::statusKb;

} // namespace torvel::bench
