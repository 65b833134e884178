#include "monitors/moon_phase.h"

#include <array>
#include <cmath>

namespace tw::MoonPhase {

namespace {
// 2000-01-06 18:14:00 UTC.
constexpr double referenceNewMoon = 947182440.0;
constexpr double synodicMonthDays = 29.530588853;

struct Band {
    const char* name;
    const char* symbol;
};

// Each band is an eighth of the month, centred on its phase; the first
// starts half a band before the new moon, so it also covers the month's end.
constexpr std::array<Band, 8> bands{{
    {"New", "moonphase.new.moon"},
    {"Waxing crescent", "moonphase.waxing.crescent"},
    {"First quarter", "moonphase.first.quarter"},
    {"Waxing gibbous", "moonphase.waxing.gibbous"},
    {"Full", "moonphase.full.moon"},
    {"Waning gibbous", "moonphase.waning.gibbous"},
    {"Last quarter", "moonphase.last.quarter"},
    {"Waning crescent", "moonphase.waning.crescent"},
}};

const Band& bandAt(Seconds unixTime) {
    const double a = age(unixTime);
    // Lower bounds inclusive: 0.0625 is already the waxing crescent.
    const int index = static_cast<int>(std::floor((a + 0.0625) * 8.0)) % 8;
    return bands[static_cast<size_t>(index)];
}
} // namespace

double age(Seconds unixTime) {
    double a = std::fmod((unixTime - referenceNewMoon) / 86400.0 / synodicMonthDays, 1.0);
    if (a < 0) a += 1.0;
    // A tiny negative remainder plus one rounds to exactly 1.
    if (a >= 1.0) a = 0.0;
    return a;
}

QString name(Seconds unixTime) { return QString::fromLatin1(bandAt(unixTime).name); }

QString symbol(Seconds unixTime) { return QString::fromLatin1(bandAt(unixTime).symbol); }

} // namespace tw::MoonPhase
