#pragma once
// Sets the process time zone for one test and restores it afterwards.

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace torvel::test {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *tz) : old_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    QByteArray old_;
    bool had_;
};

} // namespace torvel::test
