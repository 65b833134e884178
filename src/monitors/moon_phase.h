#pragma once

#include "platform/main_queue.h"

#include <QString>

namespace tw {

// The moon's phase on a date, in eight bands of the synodic month counted
// from a known new moon. Pure; safe from any thread.
namespace MoonPhase {

// Fraction of the synodic month since the last new moon, in [0, 1).
double age(Seconds unixTime);
QString name(Seconds unixTime);
QString symbol(Seconds unixTime);

} // namespace MoonPhase

} // namespace tw
