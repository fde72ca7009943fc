#pragma once
// The size and length of a benchmark's run. TORVEL_BENCH_SCALE, when it is a
// positive whole number, divides the sizes (1 otherwise); TORVEL_BENCH_ONCE=1
// runs every benchmark one iteration. The test command runs each program so
// (bench/CMakeLists.txt), to see that it still runs to its end; its figures
// then tell nothing.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace torvel::bench {

inline qint64 scale()
{
    bool ok = false;
    const qint64 n = qEnvironmentVariable("TORVEL_BENCH_SCALE").toLongLong(&ok);
    return ok && n > 0 ? n : 1;
}

// A size divided by the scale, at least 1.
inline qint64 scaled(qint64 size) { return std::max<qint64>(1, size / scale()); }

// The environment variable `name` when it is a positive number, else
// `fallback` scaled.
inline qint64 benchCount(const char *name, qint64 fallback)
{
    bool ok = false;
    const qint64 n = qEnvironmentVariable(name).toLongLong(&ok);
    return ok && n > 0 ? n : scaled(fallback);
}

// TORVEL_BENCH_ROWS when it is a positive number, else `fallback` scaled.
inline qint64 benchRows(qint64 fallback) { return benchCount("TORVEL_BENCH_ROWS", fallback); }

inline bool once() { return qEnvironmentVariableIntValue("TORVEL_BENCH_ONCE") == 1; }

// A benchmark's own count of iterations: `n`, or 1 when run once.
inline benchmark::IterationCount iterations(benchmark::IterationCount n) { return once() ? 1 : n; }

// A benchmark's own least run time in seconds: `seconds`, or so little when
// run once that its first iteration is its last.
inline double minTime(double seconds) { return once() ? 1e-9 : seconds; }

} // namespace torvel::bench
