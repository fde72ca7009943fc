#pragma once
// The divisor of a benchmark's sizes: TORVEL_BENCH_SCALE when it is a
// positive whole number, else 1.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace torvel::bench {

inline qint64 scale()
{
    bool ok = false;
    const qint64 n = qEnvironmentVariable("TORVEL_BENCH_SCALE").toLongLong(&ok);
    return ok && n > 0 ? n : 1;
}

} // namespace torvel::bench
