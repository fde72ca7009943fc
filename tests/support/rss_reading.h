#pragma once
// Resident set readings for tests and benchmarks: the current size, and the
// peak since the last reset.

#include <QByteArray>
#include <QFile>

#include <malloc.h>

namespace torvel::test {

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); -1 when unread.
inline qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The peak restarts from the current size, after freed memory has gone back
// to the system: memory freed earlier would count otherwise.
inline void resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace torvel::test
