#pragma once

#include <QString>

namespace tw {

// Line feeds and the other control characters as escapes ("\n", "\u001b"), so
// outside text can neither split nor forge a line of output.
QString escapedControls(const QString& text);

} // namespace tw
