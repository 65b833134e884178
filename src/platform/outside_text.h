#pragma once

#include <QString>

namespace tw {

// Texts that come from other programs (track titles, device names, event
// titles, file names, clipboard texts) are shown on one line or a few: no
// view needs more than a few thousand characters of one, and each extra
// character costs time on every layout. This is the most any view is given.
inline constexpr qsizetype outsideTextLimit = 4000;

// The text itself when it is no longer than `limit` characters; else its
// head, cut on a grapheme boundary at or before `limit` and ended with "…".
// Looks at no more of the text than the head it keeps.
QString cappedOutsideText(const QString& text, qsizetype limit = outsideTextLimit);

} // namespace tw
