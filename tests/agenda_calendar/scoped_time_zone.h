/*
 * Points TZ at the given zone and has tzset reread it, then on destruction puts back the earlier
 * value, or unsets TZ if it was unset, and rereads once more.
 */
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <time.h>

namespace tw::test {

// Local time is `zone`'s while the object lives.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")), saved_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone() {
        if (had_) qputenv("TZ", saved_);
        else qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool had_;
    QByteArray saved_;
};

} // namespace tw::test
