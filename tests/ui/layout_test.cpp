#include "platform/manual_main_queue.h"
#include "support/temp_home.h"
#include "support/test_host.h"

#include <gtest/gtest.h>

using namespace tw::ui;

namespace {

// Every character is 5 points wide at size 10 (FixedTextMeasurer 0.5).
Node label(const QString& s, const QString& tag) { return text(s, 10).testTag(tag); }

struct Case {
    const char* name;
    std::function<Node()> view;
    std::vector<std::pair<QString, QRectF>> frames;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LayoutTest : public ::testing::TestWithParam<Case> {};

TEST_P(LayoutTest, PlacesChildren) {
    tw::test::TempHome home;
    tw::ManualMainQueue queue;
    const Case& c = GetParam();
    TestHost host(queue, [&](BuildContext&) { return c.view().frame(200, 100, align::topLeading); }, {200, 100});
    for (const auto& [tag, expected] : c.frames) {
        EXPECT_EQ(host.frame(tag), expected) << c.name << ": " << tag.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stacks, LayoutTest,
    ::testing::Values(
        // Fixed children take their size; the spacer takes what is left.
        Case{"fixed and spacer",
             [] {
                 return hstack({color(Qt::red).frame(30, 10).testTag("a"), spacer(), color(Qt::red).frame(40, 10).testTag("b")},
                               0);
             },
             {{"a", QRectF(0, 0, 30, 10)}, {"b", QRectF(160, 0, 40, 10)}}},
        // Two flexible frames split evenly after the fixed child and the spacing.
        Case{"flexible split",
             [] {
                 return hstack({color(Qt::red).frame(20, 10).testTag("f"), color(Qt::red).maxWidth().frame({}, 10).testTag("x"),
                                color(Qt::red).maxWidth().frame({}, 10).testTag("y")},
                               10);
             },
             {{"f", QRectF(0, 0, 20, 10)}, {"x", QRectF(30, 0, 80, 10)}, {"y", QRectF(120, 0, 80, 10)}}},
        // A spacer keeps its minimum; a long text is elided into what remains.
        Case{"truncating text",
             [] {
                 return hstack({color(Qt::red).frame(100, 12).testTag("f"), spacer(20),
                                label("abcdefghijklmnopqrstuvwxyz", "t")},
                               0);
             },
             {{"f", QRectF(0, 0, 100, 12)}, {"t", QRectF(120, 0, 80, 12)}}},
        // Text is less flexible than an unlimited frame, so it keeps its width.
        Case{"text before flexible",
             [] {
                 return hstack({label("abcd", "t"), color(Qt::red).maxWidth().frame({}, 12).testTag("x")}, 0);
             },
             {{"t", QRectF(0, 0, 20, 12)}, {"x", QRectF(20, 0, 180, 12)}}},
        // Negative spacing overlaps the children; cross alignment leading.
        Case{"negative spacing",
             [] {
                 return vstack({color(Qt::red).frame(50, 20).testTag("a"), color(Qt::red).frame(30, 20).testTag("b")}, -5, 0);
             },
             {{"a", QRectF(0, 0, 50, 20)}, {"b", QRectF(0, 15, 30, 20)}}},
        // Padding insets the child and adds to its size.
        Case{"padding",
             [] { return color(Qt::red).frame(40, 20).testTag("c").padding(QMarginsF(3, 4, 5, 6)).testTag("p"); },
             {{"p", QRectF(0, 0, 48, 30)}, {"c", QRectF(3, 4, 40, 20)}}},
        // A fixed frame aligns its child inside; a larger child overflows it evenly.
        Case{"frame alignment and overflow",
             [] {
                 return vstack({color(Qt::red).frame(10, 10).testTag("small").frame(50, 30, align::bottomTrailing),
                                color(Qt::red).frame(80, 10).testTag("wide").frame(40, 10)},
                               0, 0);
             },
             {{"small", QRectF(40, 20, 10, 10)}, {"wide", QRectF(-20, 30, 80, 10)}}},
        // A flexible frame takes the offer within its limits.
        Case{"flexible frame limits",
             [] {
                 FlexFrame f;
                 f.minWidth = 60;
                 f.maxWidth = 120;
                 FlexFrame g;
                 g.minWidth = 60;
                 return vstack({color(Qt::red).frame(f).frame({}, 10).testTag("clamped"),
                                label("ab", "t").frame(g).testTag("min")},
                               0, 0);
             },
             {{"clamped", QRectF(0, 0, 120, 10)}, {"min", QRectF(0, 10, 60, 12)}, {"t", QRectF(25, 10, 10, 12)}}}),
    [](const auto& testCase) {
        std::string n = testCase.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(LayoutText, ElidesWithTailEllipsisAndWraps) {
    tw::test::TempHome home;
    tw::ManualMainQueue queue;
    TextStyle wrap;
    wrap.size = 10;
    wrap.wraps = true;
    TestHost host(queue,
                  [&](BuildContext&) {
                      return vstack({label("abcdefghij", "one").frame(32, 12, align::leading),
                                     text("aaa bbb ccc", wrap).testTag("wrap").frame(40, 40, align::topLeading)},
                                    0, 0);
                  },
                  {200, 100});
    // Five points a character: 32 points hold five characters and the ellipsis.
    EXPECT_EQ(host.find("one")->shownText, QString("abcde\u2026"));
    Element* w = host.find("wrap");
    ASSERT_EQ(w->lines.size(), 2u);
    EXPECT_EQ(w->lines[0], "aaa bbb");
    EXPECT_EQ(w->lines[1], "ccc");
    EXPECT_EQ(host.frame("wrap").size(), QSizeF(35, 24));
}

TEST(LayoutBackground, SecondaryTakesTheMainSize) {
    tw::test::TempHome home;
    tw::ManualMainQueue queue;
    TestHost host(queue,
                  [](BuildContext&) {
                      return label("abcd", "t")
                          .padding(5)
                          .background(color(Qt::black).testTag("bg"))
                          .overlay(color(Qt::red).frame(4, 4).testTag("dot"), align::topTrailing)
                          .frame(200, 100, align::topLeading);
                  },
                  {200, 100});
    EXPECT_EQ(host.frame("bg"), QRectF(0, 0, 30, 22));
    EXPECT_EQ(host.frame("dot"), QRectF(26, 0, 4, 4));
}

} // namespace
