/*
 * Hooks into Qt's message output and turns warnings of a broken paint into failures of the running
 * test, passing messages on to the earlier handler first.
 */
#include "support/paint_warnings.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tw::test {

namespace {

QtMessageHandler previous = nullptr;

void checkMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (previous) previous(type, context, message);
    if (isBrokenPaintWarning(message)) ADD_FAILURE() << "Qt: " << message.toStdString();
}

} // namespace

bool isBrokenPaintWarning(const QString& line) {
    static const QStringList signs = {
        QStringLiteral("Recursive repaint"),
        QStringLiteral("A paint device can only be painted by one painter at a time"),
        QStringLiteral("endPaint() called with active painter"),
        QStringLiteral("Cannot destroy paint device that is being painted"),
    };
    for (const QString& sign : signs)
        if (line.contains(sign)) return true;
    return false;
}

// A second call would store checkMessage() as its own predecessor, and the next message would
// recurse without end.
void failTestsThatBreakAPaint() { previous = qInstallMessageHandler(checkMessage); }

} // namespace tw::test
