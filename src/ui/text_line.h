#pragma once

#include "ui/text_measurer.h"

#include <QGlyphRun>
#include <QList>
#include <QString>

#include <utility>
#include <vector>

namespace tw::ui {

// One line of text laid out once as Qt lays it out, in its visual order
// (right-to-left runs included), with each emoji sequence in the emoji
// font and, when asked, each digit in a cell as wide as the widest digit of
// its kind, so that a counter does not jitter. Glyph positions are from the
// line's top left, its baseline at the face's ascent.
struct LaidOutLine {
    QList<QGlyphRun> runs;
    double width = 0;
};
LaidOutLine layOutLine(const QString& text, const TextFace& face, bool digitCells);

// Whether a line needs more than Qt's plain layout: digits in cells, or an
// emoji sequence to keep in one font.
bool needsOwnLayout(const QString& text, bool digitCells);

// The spans (start, length) of `text` that show as emoji: whole grapheme
// clusters, a skin tone, a family joined by ZWJ or a keycap included.
std::vector<std::pair<qsizetype, qsizetype>> emojiSpans(const QString& text);

// The desktop's colour emoji family; empty where there is none.
QString emojiFamily();

} // namespace tw::ui
