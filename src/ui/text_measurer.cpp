#include "ui/text_measurer.h"

#include <QApplication>
#include <QFontMetricsF>

#include <cmath>

namespace tw::ui {

namespace {
const QString ellipsis = QStringLiteral("\u2026");
}

QFont fontFor(const TextStyle& style) {
    QFont f = QGuiApplication::font();
    if (style.monospaced) f = QFont(QStringLiteral("monospace"));
    f.setPixelSize(std::max(1, int(std::lround(style.size))));
    f.setWeight(style.weight);
    return f;
}

QString TextMeasurer::elided(const QString& text, const TextStyle& style, double w) const {
    if (width(text, style) <= w) return text;
    // Longest prefix (on grapheme-safe code point boundaries) that fits with the ellipsis.
    int lo = 0, hi = int(text.size());
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (width(text.left(mid) + ellipsis, style) <= w) lo = mid; else hi = mid - 1;
    }
    if (lo > 0 && text.at(lo - 1).isHighSurrogate()) --lo;
    const QString candidate = text.left(lo).trimmed() + ellipsis;
    return width(candidate, style) <= w ? candidate : QString();
}

std::vector<QString> TextMeasurer::wrapped(const QString& text, const TextStyle& style, double w) const {
    std::vector<QString> lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (width(candidate, style) <= w || line.isEmpty()) {
                line = candidate;
            } else {
                lines.push_back(line);
                line = word;
            }
            if (width(line, style) > w) line = elided(line, style, w);
        }
        lines.push_back(line);
    }
    if (style.lineLimit > 0 && int(lines.size()) > style.lineLimit) {
        lines.resize(style.lineLimit);
        // Mark the cut: the last kept line always ends in an ellipsis.
        QString& last = lines.back();
        last = width(last + ellipsis, style) <= w ? last + ellipsis : elided(last + QLatin1Char(' ') + ellipsis + ellipsis, style, w);
    }
    return lines;
}

double QtTextMeasurer::digitCell(const QFont& font) {
    const QFontMetricsF m(font);
    double cell = 0;
    for (char c = '0'; c <= '9'; ++c) cell = std::max(cell, m.horizontalAdvance(QLatin1Char(c)));
    return cell;
}

double QtTextMeasurer::width(const QString& text, const TextStyle& style) const {
    const QFont font = fontFor(style);
    const QFontMetricsF m(font);
    if (!style.monospacedDigits) return m.horizontalAdvance(text);
    const double cell = digitCell(font);
    double w = 0;
    QString run;
    for (const QChar c : text) {
        if (c.isDigit()) {
            w += m.horizontalAdvance(run) + cell;
            run.clear();
        } else {
            run += c;
        }
    }
    return w + m.horizontalAdvance(run);
}

double QtTextMeasurer::lineHeight(const TextStyle& style) const {
    return std::ceil(QFontMetricsF(fontFor(style)).height());
}

} // namespace tw::ui
