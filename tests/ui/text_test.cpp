#include "platform/manual_main_queue.h"
#include "support/temp_home.h"
#include "support/test_host.h"
#include "ui/text_line.h"
#include "ui/text_measurer.h"
#include "ui/tree_painter.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace tw::ui;

namespace {

const QString thumbs = QString::fromUtf8("\U0001F44D"); // two code units, one grapheme
const QChar ellipsis(0x2026);

TextStyle style(int lineLimit = 0) {
    TextStyle s;
    s.size = 10; // five points a character with the fixed measurer
    s.wraps = lineLimit >= 0;
    s.lineLimit = std::max(0, lineLimit);
    return s;
}

// Cuts and line breaks on exact widths: five points a character.
TEST(TextBreaking, CutsAndBreaksBetweenGraphemesOnly) {
    const FixedTextMeasurer m;
    struct Cut {
        const char* label;
        QString text;
        double width;
        QString tail, middle;
    };
    const std::vector<Cut> cuts = {
        {"fits whole", "abcdef", 30, "abcdef", "abcdef"},
        {"cut with an ellipsis", "abcdefghij", 32, QString("abcde") + ellipsis, QString("ab") + ellipsis + "hij"},
        {"not even the ellipsis fits", "abcdef", 4, "", ""},
        {"an emoji is never split", QString("ab") + thumbs + "cdefgh", 22, QString("ab") + ellipsis,
         QString("a") + ellipsis + "gh"},
    };
    for (const Cut& c : cuts) {
        EXPECT_EQ(m.elided(c.text, style(-1), c.width), c.tail) << c.label;
        EXPECT_EQ(m.elidedInMiddle(c.text, style(-1), c.width), c.middle) << c.label;
    }

    struct Wrap {
        const char* label;
        QString text;
        int lineLimit;
        std::vector<QString> lines;
    };
    // Lines of 40 points: eight characters.
    const std::vector<Wrap> wraps = {
        {"words", "aaa bbb ccc", 0, {"aaa bbb", "ccc"}},
        {"a word longer than a line goes on over the next lines",
         "see https://example.org/a/b", 0, {"see", "https://", "example.", "org/a/b"}},
        {"a long word is broken between graphemes", QString("abcdefg") + thumbs + "hij", 0,
         {QString("abcdefg"), thumbs + "hij"}},
        {"cut at the line limit with an ellipsis", "https://example.org/launch/plan/2026", 2,
         {"https://", QString("example") + ellipsis}},
        {"paragraphs", "one\ntwo three", 0, {"one", "two", "three"}},
    };
    for (const Wrap& w : wraps) EXPECT_EQ(m.wrapped(w.text, style(w.lineLimit), 40), w.lines) << w.label;
}

// The measurer of the real fonts finds the same cuts as measuring every
// candidate would, from one shaping of the text.
TEST(TextBreaking, TheFontMeasurerCutsWhereTheGlyphsEnd) {
    tw::test::TempHome home;
    QtTextMeasurer qt;
    const TextStyle one = style(-1);
    const QString title = QString("Harbour Lights ") + thumbs + " (live at the Salt and Signal hall, 2026)";
    for (double width : {20.0, 57.5, 90.0, 143.0, 200.0}) {
        const QString shown = qt.elided(title, one, width);
        ASSERT_FALSE(shown.isEmpty()) << width;
        EXPECT_LE(qt.width(shown, one), width + 1e-6) << width;
        ASSERT_TRUE(shown.endsWith(ellipsis)) << width;
        // One grapheme more would not have fitted.
        const QString head = shown.chopped(1);
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, title);
        qsizetype next = head.size();
        do {
            graphemes.setPosition(next);
            next = graphemes.toNextBoundary();
        } while (next > 0 && title.left(next).trimmed() == head); // the blanks before the cut
        EXPECT_GT(qt.width(title.left(next).trimmed() + ellipsis, one), width) << width;
        // Asked again, the same answer.
        EXPECT_EQ(qt.elided(title, one, width), shown);
    }
    // Thousands of characters cut in one go, still on a boundary.
    const QString long4000 = QString("word ").repeated(799) + thumbs;
    const QString cut = qt.elided(long4000, one, 150);
    EXPECT_LE(qt.width(cut, one), 150);
    EXPECT_TRUE(long4000.startsWith(cut.chopped(1)));
}

// One line drawn by the painter in `pen` on a clear image of its own width
// (and a margin of two points each side), at twice the scale.
QImage drawnLine(const QString& text, const TextStyle& style, QColor pen = Qt::black) {
    const QtTextMeasurer measurer;
    const double width = measurer.width(text, style);
    QImage image(QSize(int(std::ceil(width + 4)) * 2, int(std::ceil(measurer.lineHeight(style))) * 2),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(pen);
    TreePainter::drawTextLine(painter, QPointF(2, 0), text, style);
    return image;
}

// A glyph of a font, as a line's runs hold it.
struct Glyph {
    QRawFont font;
    quint32 index;
    bool operator==(const Glyph& other) const { return index == other.index && font == other.font; }
};
void PrintTo(const Glyph& g, std::ostream* os) { *os << g.font.familyName().toStdString() << '#' << g.index; }

// The glyphs of `runs` from left to right.
std::vector<Glyph> leftToRight(const QList<QGlyphRun>& runs) {
    std::vector<std::pair<double, Glyph>> placed;
    for (const QGlyphRun& run : runs) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i) placed.push_back({at[i].x(), {run.rawFont(), indexes[i]}});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Glyph> glyphs;
    for (const auto& [x, glyph] : placed) glyphs.push_back(glyph);
    return glyphs;
}

// The glyphs Qt shapes for the `length` characters of `line` from `from`,
// in the fonts and forms they take there, from left to right.
std::vector<Glyph> glyphsOfPiece(const QString& line, qsizetype from, qsizetype length, const QFont& font) {
    QTextLayout layout(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return leftToRight(layout.glyphRuns(int(from), int(length)));
}

// A right-to-left line with digits in cells is set in the order the
// bidirectional algorithm gives: a reader of Hebrew or Arabic meets the
// weekday first at the right and the time last at the left, and the clock's
// marker stands to the left of its digits. Told by the glyphs drawn at each
// end, in the fonts the line took for them, so any font set can judge it:
// the line's last piece at its left end, its first at its right.
TEST(TextDrawing, RightToLeftLinesWithDigitsKeepTheirOrder) {
    tw::test::TempHome home;
    TextStyle digits;
    digits.size = 22;
    digits.monospacedDigits = true;
    struct Case {
        const char* label;
        QString line, last, first;
    };
    const Case cases[] = {
        {"Hebrew date and time", QStringLiteral("יום ה׳ 17 דצמ׳ 16:56"), QStringLiteral("16:56"),
         QStringLiteral("יום")},
        {"Arabic time", QStringLiteral("٤:٥٦ م"), QStringLiteral("م"), QStringLiteral("٤:٥٦")},
        {"Arabic date and time", QStringLiteral("الخميس ١٧ ديسمبر  ٤:٥٦ م"), QStringLiteral("م"),
         QStringLiteral("الخميس")},
    };
    const QtTextMeasurer measurer;
    for (const Case& c : cases) {
        ASSERT_TRUE(c.line.endsWith(c.last) && c.line.startsWith(c.first)) << c.label;
        const TextFace& face = textFace(digits);
        // The glyphs the painter draws for the line, from left to right.
        const std::vector<Glyph> drawn = leftToRight(layOutLine(c.line, face, true).runs);
        const std::vector<Glyph> left = glyphsOfPiece(c.line, c.line.size() - c.last.size(), c.last.size(), face.font);
        const std::vector<Glyph> right = glyphsOfPiece(c.line, 0, c.first.size(), face.font);
        ASSERT_FALSE(left.empty() || right.empty()) << c.label;
        ASSERT_GE(drawn.size(), left.size() + right.size()) << c.label;
        EXPECT_EQ(std::vector<Glyph>(drawn.begin(), drawn.begin() + qsizetype(left.size())), left)
            << c.label << ": the left end";
        EXPECT_EQ(std::vector<Glyph>(drawn.end() - qsizetype(right.size()), drawn.end()), right)
            << c.label << ": the right end";
    }
    // Digits still sit in cells: a changing count keeps its width.
    EXPECT_DOUBLE_EQ(measurer.width(QStringLiteral("יום 11:11"), digits),
                     measurer.width(QStringLiteral("יום 44:44"), digits));
}

// The text tests run again on each font set of their own (a fontconfig
// file the build writes): the set a run names is the one its lines are
// drawn in, so a set that did not take cannot pass for the other.
TEST(TextFonts, TheFontSetOfTheRunIsInForce) {
    const QString set = qEnvironmentVariable("TARNWICK_TEST_FONT_SET");
    if (set.isEmpty()) GTEST_SKIP() << "the system's fonts";
    tw::test::TempHome home;
    const bool noto = set == QLatin1String("noto");
    ASSERT_TRUE(noto || set == QLatin1String("dejavu")) << set.toStdString();
    EXPECT_EQ(QFontInfo(textFace(style()).font).family(), noto ? "Noto Sans" : "DejaVu Sans");
    const QStringList families = QFontDatabase::families();
    EXPECT_EQ(families.contains("Noto Sans Hebrew"), noto) << families.join(", ").toStdString();
    EXPECT_FALSE(emojiFamily().isEmpty()) << families.join(", ").toStdString();
}

// An emoji sequence is drawn whole by the colour emoji font: a hand with its
// skin tone, a family joined into one, a keycap round its digit. Each is one
// emoji wide, and none of it falls to a font that draws in the pen's colour.
TEST(TextDrawing, EmojiSequencesAreDrawnWholeInColour) {
    tw::test::TempHome home;
    ASSERT_FALSE(emojiFamily().isEmpty()) << "no colour emoji font is installed (fonts-noto-color-emoji)";
    TextStyle title;
    title.size = 20;
    const QtTextMeasurer measurer;
    const double one = measurer.width(QStringLiteral("😀"), title);
    const QColor pen(255, 0, 0);
    for (const QString& sequence :
         {QStringLiteral("👍🏽"), QStringLiteral("👨‍👩‍👧‍👦"), QStringLiteral("1️⃣")}) {
        const std::string name = sequence.toStdString();
        EXPECT_NEAR(measurer.width(sequence, title), one, one / 10) << name;
        const QImage drawn = drawnLine(sequence, title, pen);
        int inked = 0, inPen = 0, left = drawn.width(), right = -1;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                if (c.alpha() < 200) continue;
                ++inked;
                left = std::min(left, x);
                right = std::max(right, x);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++inPen;
            }
        EXPECT_GT(inked, 100) << name;
        EXPECT_EQ(inPen, 0) << name;
        EXPECT_LE(right - left + 1, one * 2 * 1.1) << name << ": wider than one emoji";
    }
    // Beside text, a sequence takes its own width and the text keeps its font;
    // a keycap among digits in cells stays a whole emoji.
    const QString line = QStringLiteral("Go 👍🏽 now");
    EXPECT_NEAR(measurer.width(line, title),
                measurer.width(QStringLiteral("Go "), title) + one + measurer.width(QStringLiteral(" now"), title), 1);
    TextStyle counter = title;
    counter.monospacedDigits = true;
    EXPECT_NEAR(measurer.width(QStringLiteral("1️⃣2"), counter), one + measurer.width(QStringLiteral("2"), counter), 1);
}

} // namespace
