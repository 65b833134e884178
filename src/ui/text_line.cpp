#include "ui/text_line.h"

#include <QFontInfo>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

namespace tw::ui {

namespace {

constexpr char32_t emojiStyle = 0xFE0F, textStyle = 0xFE0E, keycap = 0x20E3;

// Whether a grapheme cluster shows as an emoji: an emoji character that is
// one by default, or that a selector or a keycap makes one.
bool isEmojiCluster(QStringView cluster) {
    const QList<uint> points = cluster.toUcs4();
    if (points.isEmpty() || !u_hasBinaryProperty(UChar32(points.front()), UCHAR_EMOJI)) return false;
    bool shown = false;
    for (const uint p : points) {
        if (p == textStyle) return false;
        shown = shown || p == emojiStyle || p == keycap || u_hasBinaryProperty(UChar32(p), UCHAR_EMOJI_PRESENTATION);
    }
    return shown;
}

// Text without any code unit an emoji sequence needs: most text, told at once.
bool maybeEmoji(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return c.isSurrogate() || (u >= 0x2000 && u < 0x3300) || u == emojiStyle || u == 0xA9 || u == 0xAE;
    });
}

bool hasDigit(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

// The widest of the ten digits that `digit` is one of.
double cellOf(const TextFace& face, QChar digit) {
    const char16_t zero = char16_t(digit.unicode() - digit.digitValue());
    if (zero == u'0') return face.digitCell;
    double cell = 0;
    for (char16_t d = zero; d < zero + 10; ++d) cell = std::max(cell, face.metrics.horizontalAdvance(QChar(d)));
    return cell;
}

// A glyph that a digit's character became, found again among the line's.
struct DigitGlyph {
    QRawFont font;
    quint32 glyph;
    double x;
    double advance;
    double cell;
};

// Moves each digit into its cell and what follows it along, left to right:
// the order on the line stays the one Qt gave. A digit inside an emoji (a
// keycap's) is the emoji's and keeps its width.
double putDigitsInCells(const QTextLayout& layout, const QString& text, const TextFace& face,
                        QList<QGlyphRun>& runs) {
    const QList<QTextLayout::FormatRange> emoji = layout.formats();
    const auto inEmoji = [&emoji](qsizetype i) {
        return std::any_of(emoji.cbegin(), emoji.cend(),
                           [i](const QTextLayout::FormatRange& r) { return i >= r.start && i < r.start + r.length; });
    };
    std::vector<DigitGlyph> digits;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isDigit() || inEmoji(i)) continue;
        const double cell = cellOf(face, text[i]);
        for (const QGlyphRun& own : layout.glyphRuns(int(i), 1)) {
            const QList<quint32> glyphs = own.glyphIndexes();
            const QList<QPointF> at = own.positions();
            const QList<QPointF> advances = own.rawFont().advancesForGlyphIndexes(glyphs);
            for (qsizetype g = 0; g < glyphs.size(); ++g)
                digits.push_back({own.rawFont(), glyphs[g], at[g].x(), advances.value(g).x(), cell});
        }
    }
    struct Placed {
        qsizetype run, glyph;
        double x;
        const DigitGlyph* digit;
    };
    std::vector<Placed> placed;
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const QList<quint32> glyphs = runs[r].glyphIndexes();
        const QList<QPointF> at = runs[r].positions();
        for (qsizetype g = 0; g < glyphs.size(); ++g) {
            const DigitGlyph* digit = nullptr;
            for (const DigitGlyph& d : digits)
                if (d.glyph == glyphs[g] && std::abs(d.x - at[g].x()) < 1e-3 && d.font == runs[r].rawFont()) digit = &d;
            placed.push_back({r, g, at[g].x(), digit});
        }
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.x < b.x; });
    std::vector<QList<QPointF>> positions;
    for (const QGlyphRun& run : runs) positions.push_back(run.positions());
    double shift = 0;
    for (const Placed& p : placed) {
        QPointF& at = positions[size_t(p.run)][p.glyph];
        if (!p.digit) {
            at.rx() += shift;
            continue;
        }
        at.rx() += shift + (p.digit->cell - p.digit->advance) / 2;
        shift += p.digit->cell - p.digit->advance;
    }
    for (qsizetype r = 0; r < runs.size(); ++r) runs[r].setPositions(positions[size_t(r)]);
    return shift;
}

} // namespace

QString emojiFamily() {
    static const QString family = [] {
        // The generic name that fontconfig maps to the desktop's emoji font.
        const QString found = QFontInfo(QFont(QStringLiteral("emoji"))).family();
        const QRawFont raw = QRawFont::fromFont(QFont(found));
        return raw.isValid() && raw.supportsCharacter(char32_t(0x1F600)) ? found : QString();
    }();
    return family;
}

std::vector<std::pair<qsizetype, qsizetype>> emojiSpans(const QString& text) {
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    if (!maybeEmoji(text)) return spans;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; start = end, end = graphemes.toNextBoundary()) {
        if (!isEmojiCluster(QStringView(text).mid(start, end - start))) continue;
        if (!spans.empty() && spans.back().first + spans.back().second == start) spans.back().second += end - start;
        else spans.emplace_back(start, end - start);
    }
    return spans;
}

bool needsOwnLayout(const QString& text, bool digitCells) {
    return (digitCells && hasDigit(text)) || (!emojiFamily().isEmpty() && !emojiSpans(text).empty());
}

LaidOutLine layOutLine(const QString& given, const TextFace& face, bool digitCells) {
    QString text = given;
    QList<QTextLayout::FormatRange> formats;
    if (const QString emoji = emojiFamily(); !emoji.isEmpty()) {
        // A sequence drawn by one font: split between two, a skin tone or a
        // keycap's frame falls beside the character it belongs to. The emoji
        // selector has said what it had to once the emoji font is chosen, and
        // that font's character map lacks it: left in, it alone would come
        // from another font and split the sequence.
        QString kept;
        qsizetype from = 0;
        for (const auto& [start, length] : emojiSpans(given)) {
            kept += QStringView(given).mid(from, start - from);
            QTextLayout::FormatRange range;
            range.start = int(kept.size());
            kept += given.mid(start, length).remove(QChar(emojiStyle));
            range.length = int(kept.size()) - range.start;
            range.format.setFontFamilies(QStringList{emoji});
            formats.push_back(range);
            from = start + length;
        }
        if (!formats.isEmpty()) text = kept + given.mid(from);
    }
    QTextLayout layout(text, face.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return {};
    }
    line.setLineWidth(1e7);
    line.setPosition(QPointF());
    layout.endLayout();
    LaidOutLine laid;
    laid.runs = line.glyphRuns();
    laid.width = line.horizontalAdvance();
    if (digitCells && hasDigit(text)) laid.width += putDigitsInCells(layout, text, face, laid.runs);
    // The baseline where the face's own text has it, whatever font the
    // line's tallest glyph came from.
    const double lift = face.metrics.ascent() - line.ascent();
    const double left = line.naturalTextRect().left();
    for (QGlyphRun& run : laid.runs) {
        QList<QPointF> at = run.positions();
        for (QPointF& p : at) p += QPointF(-left, lift);
        run.setPositions(at);
    }
    return laid;
}

} // namespace tw::ui
