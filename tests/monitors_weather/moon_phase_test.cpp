/*
 * Checks the moon-phase arithmetic against new and full moons from 1970 to 2024 and against times
 * computed from one reference new moon. The table feeds a single parameterised test that compares
 * a phase's name and symbol, while a separate test checks the age beneath them, a fraction of the
 * month that starts at 0 and stays below 1. Times are seconds since the Unix epoch, so dates
 * before the reference are just smaller numbers.
 */
#include "monitors/moon_phase.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <ostream>

namespace tw {
namespace {

constexpr double reference = 947182440.0;
// In seconds, about 2,551,443, so reference + f * month is the moment at which the age is f.
constexpr double month = 29.530588853 * 86400.0;

// The strings end in Z and are read as UTC, so the results do not depend on the machine's time
// zone.
double utc(const char* isoText) {
    return static_cast<double>(QDateTime::fromString(QString::fromLatin1(isoText), Qt::ISODate).toSecsSinceEpoch());
}

struct MoonCase {
    const char* what;
    double time;
    const char* name;
    const char* symbol;
};

std::ostream& operator<<(std::ostream& out, const MoonCase& c) { return out << c.what; }

class MoonPhaseCases : public ::testing::TestWithParam<MoonCase> {};

TEST_P(MoonPhaseCases, NamesThePhase) {
    const MoonCase& c = GetParam();
    EXPECT_EQ(MoonPhase::name(c.time), QString::fromLatin1(c.name));
    EXPECT_EQ(MoonPhase::symbol(c.time), QString::fromLatin1(c.symbol));
}

// New covers a sixteenth of a month on both sides of the new moon, so it wraps from 0.9375 past 1
// to 0.0625. The edge rows stay one second off the exact bound, out of reach of floating-point
// rounding.
INSTANTIATE_TEST_SUITE_P(
    Moon, MoonPhaseCases,
    ::testing::Values(
        MoonCase{"reference new moon", reference, "New", "moonphase.new.moon"},
        MoonCase{"7.4 days later", reference + 7.4 * 86400, "First quarter", "moonphase.first.quarter"},
        MoonCase{"a month less a minute", reference + month - 60, "New", "moonphase.new.moon"},
        MoonCase{"full moon 2024-01-25", utc("2024-01-25T17:54:00Z"), "Full", "moonphase.full.moon"},
        MoonCase{"new moon 2024-04-08", utc("2024-04-08T18:21:00Z"), "New", "moonphase.new.moon"},
        MoonCase{"full moon 2015-09-28", utc("2015-09-28T02:50:00Z"), "Full", "moonphase.full.moon"},
        MoonCase{"full moon 1999-12-22", utc("1999-12-22T17:31:00Z"), "Full", "moonphase.full.moon"},
        MoonCase{"new moon 1991-07-11", utc("1991-07-11T19:06:00Z"), "New", "moonphase.new.moon"},
        MoonCase{"full moon 1970-01-22", utc("1970-01-22T12:55:00Z"), "Full", "moonphase.full.moon"},
        // Band edges: the lower bound belongs to the band.
        MoonCase{"just below an eighth", reference + 0.0625 * month - 1, "New", "moonphase.new.moon"},
        MoonCase{"an eighth", reference + 0.0625 * month + 1, "Waxing crescent", "moonphase.waxing.crescent"},
        MoonCase{"gibbous", reference + 0.375 * month, "Waxing gibbous", "moonphase.waxing.gibbous"},
        MoonCase{"waning gibbous", reference + 0.625 * month, "Waning gibbous", "moonphase.waning.gibbous"},
        MoonCase{"last quarter", reference + 0.75 * month, "Last quarter", "moonphase.last.quarter"},
        MoonCase{"waning crescent", reference + 0.875 * month, "Waning crescent", "moonphase.waning.crescent"},
        MoonCase{"late in the month", reference + 0.9375 * month + 1, "New", "moonphase.new.moon"},
        MoonCase{"a quarter before the reference", reference - 0.25 * month, "Last quarter",
                 "moonphase.last.quarter"}));

TEST(MoonPhaseAge, StaysInsideTheMonthBeforeAndAfterTheReference) {
    EXPECT_NEAR(MoonPhase::age(reference + 7.4 * 86400), 0.2506, 0.0001);
    // A plain remainder is negative before the reference and has to be wrapped up into the range:
    // a quarter month earlier is 0.75, not -0.25.
    for (double t : {reference - 1.0, reference - 1000 * month, reference - 0.5, 0.0, -1e9, reference + 1e10}) {
        const double a = MoonPhase::age(t);
        EXPECT_GE(a, 0.0) << t;
        EXPECT_LT(a, 1.0) << t;
    }
    EXPECT_NEAR(MoonPhase::age(reference - 0.25 * month), 0.75, 1e-9);
}

} // namespace
} // namespace tw
