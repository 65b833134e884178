#pragma once

#include "ui/animation.h"

namespace tw::notch_animation {

// The springs the notch opens, closes and resizes with.
inline ui::Animation open() { return ui::Animation::spring(0.4, 0.75, 0.2); }
inline ui::Animation close() { return ui::Animation::spring(0.32, 0.85, 0.1); }
inline ui::Animation content() { return ui::Animation::spring(0.35, 0.8, 0); }
// Showing and hiding both kinds of announcement.
inline ui::Animation announcement() { return ui::Animation::spring(0.5, 1.0, 0); }

} // namespace tw::notch_animation
