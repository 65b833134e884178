#include "platform/manual_main_queue.h"
#include "support/temp_home.h"
#include "support/test_host.h"
#include "ui/text_measurer.h"

#include <QTextBoundaryFinder>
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

} // namespace
