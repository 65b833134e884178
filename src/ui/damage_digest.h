#pragma once

#include "ui/presentation.h"

#include <cstddef>

namespace tw::ui {

// A digest of what an element draws by itself (its children have their
// own), with the values presented now where they animate: the same digest
// and place as last time, the same picture. 0 when nobody can tell (a
// custom paint without a key).
size_t drawnDigest(const Element& e, const Presentation& p);

} // namespace tw::ui
