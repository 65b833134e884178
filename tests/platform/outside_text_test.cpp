/*
 * Checks that overlong text is shortened to a limit counted in UTF-16 code units, ellipsis
 * included, without splitting what a reader sees as one character.
 */
#include "platform/outside_text.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(OutsideText, IsCutToTheLimitOnAGraphemeBoundary) {
    const QString thumbs = QString::fromUtf8("\U0001F44D"); // two code units
    const QString accented = QStringLiteral("e\u0301");        // e and a combining acute
    const QChar ellipsis(0x2026);
    struct Case {
        const char* label;
        QString text;
        qsizetype limit;
        QString expected;
    };
    // A limit of 5 leaves four units before the ellipsis. "abc" and the two-unit emoji need five,
    // so the emoji is dropped whole and the result is only four units long.
    const std::vector<Case> cases = {
        {"short text stays", "Windowlicker", 20, "Windowlicker"},
        {"text of the limit stays", "abcde", 5, "abcde"},
        {"one more is cut, the ellipsis counted", "abcdef", 5, QString("abcd") + ellipsis},
        {"an emoji across the cut goes whole", QString("abc") + thumbs + "xyz", 5, QString("abc") + ellipsis},
        {"a combining mark stays with its letter", QString("abc") + accented + "xyz", 5, QString("abc") + ellipsis},
        {"empty", "", 5, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(cappedOutsideText(c.text, c.limit), c.expected) << c.label;

    // A megabyte title comes down to what a view can show.
    const QString huge(1 << 20, QLatin1Char('a'));
    // With no limit passed, outsideTextLimit applies, and the ellipsis again takes the last unit.
    const QString capped = cappedOutsideText(huge);
    EXPECT_EQ(capped.size(), outsideTextLimit);
    EXPECT_EQ(capped, QString(outsideTextLimit - 1, QLatin1Char('a')) + ellipsis);
}

} // namespace
} // namespace tw
