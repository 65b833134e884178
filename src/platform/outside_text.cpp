#include "platform/outside_text.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace tw {

QString cappedOutsideText(const QString& text, qsizetype limit) {
    limit = std::max<qsizetype>(limit, 1);
    if (text.size() <= limit) return text;
    // The cut leaves room for the ellipsis; a cluster longer than the
    // window is cut at its start.
    const qsizetype keep = limit - 1;
    const QString window = text.left(keep + 1);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, window);
    graphemes.setPosition(keep);
    if (!graphemes.isAtBoundary()) graphemes.toPreviousBoundary();
    const qsizetype at = std::max<qsizetype>(0, graphemes.position());
    return window.left(at) + QChar(0x2026);
}

} // namespace tw
