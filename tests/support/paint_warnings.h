#pragma once

#include <QString>

namespace tw::test {

// Makes a test fail that leads Qt to warn of a broken paint: one started
// inside another ("Recursive repaint"), or a painter left active on a
// device that is destroyed or painted again. Such a frame is lost or drawn
// into freed memory. Install once, before the tests run.
void failTestsThatBreakAPaint();

// Whether a line of Qt's output is one of those warnings (for tests that
// read another process's output).
bool isBrokenPaintWarning(const QString& line);

} // namespace tw::test
