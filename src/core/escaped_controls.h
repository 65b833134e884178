#pragma once

#include <QString>

namespace tw {

// Line feeds, the other control characters and the bidirectional embeddings,
// overrides and isolates as escapes ("\n", "\u001b", "\u202e"), so outside
// text can neither split nor forge a line of output, nor show it reordered.
QString escapedControls(const QString& text);

} // namespace tw
