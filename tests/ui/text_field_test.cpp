/*
 * Tests the editable text field through simulated keys, mouse, clipboard and input method, and
 * follows who holds the keyboard focus. The field keeps no text of its own in these tests: the
 * view closure passes in a variable and the change handler writes the new text back, so that
 * variable is what the tests compare. Tables drive the editing, pasting and word-movement cases,
 * each on a new host whose field is focused before any key is sent. Word movement is also run on a
 * QLineEdit, so the expected positions are held against Qt's own.
 */
#include "platform/manual_main_queue.h"
#include "support/temp_home.h"
#include "support/test_host.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace tw::ui;

namespace {

// One editing session on a field holding `start`, focused with the caret
// at its end; the steps run in order.
struct Edit {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in its table.
    const char* name;
    QString start;
    // May contain checks of its own, for things that show only half way through a session.
    std::function<void(TestHost&)> steps;
    QString text;
    // Compared only if the field still has the focus after the steps.
    int caret;
};
// Lets a failing case be printed by its name; the function inside has no readable form.
std::ostream& operator<<(std::ostream& os, const Edit& e) { return os << e.name; }

constexpr double charWidth = 6.5; // the fixed measurer at 13 points

// Presses the keys one after the other, with the same modifiers for each.
void keys(TestHost& h, std::initializer_list<int> list, Qt::KeyboardModifiers m = Qt::NoModifier) {
    for (int k : list) h.pressKey(k, m);
}

class TextFieldEdits : public ::testing::TestWithParam<Edit> {
protected:
    tw::test::TempHome home;
    tw::ManualMainQueue queue;
};

TEST_P(TextFieldEdits, EditAsTheKeysSay) {
    const Edit& e = GetParam();
    // Declared before the host, whose closures hold it by reference for as long as the host lives.
    QString value = e.start;
    int submits = 0;
    TestHost host(queue,
                  [&](BuildContext&) {
                      return textField(value, "Search", TextStyle{}, [&](const QString& t) { value = t; },
                                       [&] { ++submits; })
                          .testTag("field")
                          .frame(200, 20)
                          .frame(300, 100, align::topLeading);
                  },
                  {300, 100});
    // The clipboard is shared by the whole process, so each case starts by setting it. The line
    // break is there for the paste case, where "xy\nz" has to arrive as "xy z".
    QGuiApplication::clipboard()->setText("xy\nz");
    host.host().focusField("field");
    // Runs what is due now without moving the clock.
    host.advance(0);
    // Without the focus the steps would reach no field, and the later mismatches would say little
    // about why.
    ASSERT_TRUE(host.host().hasFocusedField());
    e.steps(host);
    EXPECT_EQ(value, e.text);
    if (host.host().hasFocusedField()) {
        EXPECT_EQ(host.host().caretPosition(), e.caret);
    }
}

// The emoji in two of the cases takes two QChars. One Left or Backspace has to take both, or half
// a surrogate pair would be left in the text.
INSTANTIATE_TEST_SUITE_P(
    Table, TextFieldEdits,
    ::testing::Values(
        Edit{"type_at_end", "abc", [](TestHost& h) { h.type("d"); }, "abcd", 4},
        Edit{"insert_at_caret", "abc", [](TestHost& h) { keys(h, {Qt::Key_Left, Qt::Key_Left}); h.type("X"); },
             "aXbc", 2},
        Edit{"select_and_replace", "hello world",
             [](TestHost& h) {
                 keys(h, {Qt::Key_Home});
                 // Five steps from the start select "hello"; the typed text replaces it and leaves
                 // the caret after "HEY", at 3.
                 for (int i = 0; i < 5; ++i) h.pressKey(Qt::Key_Right, Qt::ShiftModifier);
                 h.type("HEY");
             },
             "HEY world", 3},
        Edit{"select_all_and_delete", "abc", [](TestHost& h) { h.pressKey(Qt::Key_A, Qt::ControlModifier); keys(h, {Qt::Key_Backspace}); },
             "", 0},
        Edit{"backspace", "abc", [](TestHost& h) { keys(h, {Qt::Key_Backspace}); }, "ab", 2},
        Edit{"backspace_at_start", "abc", [](TestHost& h) { keys(h, {Qt::Key_Home, Qt::Key_Backspace}); }, "abc", 0},
        Edit{"delete_forward", "abc", [](TestHost& h) { keys(h, {Qt::Key_Home, Qt::Key_Delete}); }, "bc", 0},
        Edit{"delete_at_end", "abc", [](TestHost& h) { keys(h, {Qt::Key_Delete}); }, "abc", 3},
        Edit{"backspace_whole_emoji", QString::fromUtf8("a\U0001F44D"), [](TestHost& h) { keys(h, {Qt::Key_Backspace}); },
             "a", 1},
        Edit{"caret_steps_over_emoji", QString::fromUtf8("a\U0001F44Db"),
             [](TestHost& h) { keys(h, {Qt::Key_Left, Qt::Key_Left}); h.type("-"); },
             QString::fromUtf8("a-\U0001F44Db"), 2},
        Edit{"paste_one_line", "abc", [](TestHost& h) { keys(h, {Qt::Key_Home}); h.pressKey(Qt::Key_V, Qt::ControlModifier); },
             "xy zabc", 4},
        Edit{"cut_then_paste", "abcdef",
             [](TestHost& h) {
                 // Selects "ab" and cuts it, which leaves "cdef" and replaces the clipboard text
                 // set for each case; the paste at the end gives "cdefab".
                 keys(h, {Qt::Key_Home});
                 keys(h, {Qt::Key_Right, Qt::Key_Right}, Qt::ShiftModifier);
                 h.pressKey(Qt::Key_X, Qt::ControlModifier);
                 keys(h, {Qt::Key_End});
                 h.pressKey(Qt::Key_V, Qt::ControlModifier);
             },
             "cdefab", 6},
        Edit{"copy_keeps_text", "abc",
             [](TestHost& h) {
                 h.pressKey(Qt::Key_A, Qt::ControlModifier);
                 h.pressKey(Qt::Key_C, Qt::ControlModifier);
                 // Checked here because the final comparison sees just the field's text, which a
                 // copy leaves alone.
                 EXPECT_EQ(QGuiApplication::clipboard()->text(), "abc");
                 // Drops the selection at its end, so the caret is at 3.
                 keys(h, {Qt::Key_Right});
             },
             "abc", 3},
        Edit{"ime_commit", "ab", [](TestHost& h) { h.inputMethod(QString::fromUtf8("ü")); }, QString::fromUtf8("abü"), 3},
        Edit{"ime_preedit_then_commit", "ab",
             [](TestHost& h) {
                 h.inputMethod({}, "n");
                 EXPECT_EQ(h.find("field")->preedit, "n"); // shown, not yet typed
                 // The commit takes the place of the pending "n": the result is "abñ", not "abnñ".
                 h.inputMethod(QString::fromUtf8("ñ"));
                 EXPECT_TRUE(h.find("field")->preedit.isEmpty());
             },
             QString::fromUtf8("abñ"), 3},
        Edit{"click_places_caret", "abcdef",
             [](TestHost& h) {
                 // The extra point puts the click just right of a character boundary: 2 * 6.5 + 1
                 // = 14, nearest to the boundary at 13, so the caret goes after "ab".
                 h.click(h.frame("field").topLeft() + QPointF(2 * charWidth + 1, 5));
                 h.type("Z");
             },
             "abZcdef", 3},
        Edit{"left_collapses_a_selection_to_its_start", "abcdef",
             [](TestHost& h) { keys(h, {Qt::Key_Left}, Qt::ShiftModifier); keys(h, {Qt::Key_Left}); h.type("_"); },
             "abcde_f", 6},
        Edit{"drag_selects_with_the_mouse", "abcdef",
             [](TestHost& h) {
                 // The drag goes from x = 7.5 to x = 27, next to the boundaries 1 and 4. That
                 // selects "bcd", which the typed "Z" replaces.
                 const QPointF origin = h.frame("field").topLeft() + QPointF(0, 5);
                 h.press(origin + QPointF(1 * charWidth + 1, 0));
                 h.move(origin + QPointF(4 * charWidth + 1, 0));
                 h.release(origin + QPointF(4 * charWidth + 1, 0));
                 h.type("Z");
             },
             "aZef", 2},
        Edit{"shift_click_extends_the_selection", "abcdef",
             [](TestHost& h) {
                 keys(h, {Qt::Key_Home, Qt::Key_Right});
                 // The caret at 1 becomes the fixed end and the click sets the other at 5, so
                 // Delete removes "bcde". pointerPressed() is called on the host itself to pass
                 // Shift along with the point.
                 h.host().pointerPressed(h.frame("field").topLeft() + QPointF(5 * charWidth + 1, 5), Qt::ShiftModifier);
                 h.release(h.frame("field").topLeft() + QPointF(5 * charWidth + 1, 5));
                 keys(h, {Qt::Key_Delete});
             },
             "af", 1},
        Edit{"shift_end_selects_to_the_end", "abcdef",
             [](TestHost& h) {
                 keys(h, {Qt::Key_Home, Qt::Key_Right, Qt::Key_Right});
                 // Extends from the caret at 2 to the end, so the Backspace removes "cdef" in one
                 // go.
                 h.pressKey(Qt::Key_End, Qt::ShiftModifier);
                 keys(h, {Qt::Key_Backspace});
             },
             "ab", 2},
        Edit{"escape_lets_go", "abc",
             [](TestHost& h) {
                 keys(h, {Qt::Key_Escape});
                 EXPECT_FALSE(h.host().hasFocusedField());
                 // Typed after the focus is gone, so it must not reach the text. The caret given
                 // for this case is not compared.
                 h.type("q");
             },
             "abc", 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(TextFieldFocus, TheHostIsAskedForTheKeyboardWhileAFieldHasIt) {
    tw::test::TempHome home;
    tw::ManualMainQueue queue;
    bool shown = true;
    QString value;
    // `wanted` records what the host asks of its window, `focus` what the field itself reports;
    // one click in and one click out must give the same pair in both.
    std::vector<bool> wanted, focus;
    TestHost host(queue,
                  [&](BuildContext&) {
                      // The second view lies 40 points lower, so that a click on it misses the
                      // field and takes the focus away.
                      return zstack({when(shown, textField(value, "Name", TextStyle{}, [&](const QString& t) { value = t; })
                                                     .onFocusChange([&](bool f) { focus.push_back(f); })
                                                     .testTag("field")
                                                     .frame(100, 20)),
                                     color(Qt::white).frame(50, 20).testTag("elsewhere").offset(0, 40)})
                          .frame(200, 100);
                  },
                  {200, 100});
    QObject::connect(&host.host(), &ViewHost::keyboardFocusWanted, [&](bool w) { wanted.push_back(w); });
    host.clickOn("field");
    host.clickOn("elsewhere");
    EXPECT_EQ(wanted, (std::vector<bool>{true, false}));
    EXPECT_EQ(focus, (std::vector<bool>{true, false}));
    // Focused again, so that the removal below has a focus to take away.
    host.clickOn("field");
    EXPECT_TRUE(host.find("field")->focused);
    shown = false; // the field goes: so does the keyboard
    host.host().rebuild();
    EXPECT_FALSE(host.host().hasFocusedField());
    EXPECT_EQ(wanted, (std::vector<bool>{true, false, true, false}));
    // The input method has to be told too, or it would go on composing for a field that no longer
    // exists.
    EXPECT_FALSE(host.host().inputMethodQuery(Qt::ImEnabled).toBool());
}

// With a transition the field outlives its removal on screen, so losing the focus must not wait
// until the element is destroyed.
TEST(TextFieldFocus, AFieldFadingOutWithItsViewLetsGoAtOnce) {
    tw::test::TempHome home;
    tw::ManualMainQueue queue;
    bool shown = true;
    std::vector<bool> wanted;
    TestHost host(queue,
                  [&](BuildContext&) {
                      return zstack({when(shown, textField("", "Search", TextStyle{}, [](const QString&) {})
                                                     .testTag("field")
                                                     .frame(100, 20)
                                                     .transition(Transition::opacity()))})
                          .frame(200, 100);
                  },
                  {200, 100});
    QObject::connect(&host.host(), &ViewHost::keyboardFocusWanted, [&](bool w) { wanted.push_back(w); });
    host.clickOn("field");
    shown = false;
    host.host().animateNextRebuild(Animation::easeOut(0.3));
    // Does the rebuild with none of the 0.3 s gone: the field is at the start of its fade, and the
    // focus must already be released.
    host.advance(0);
    ASSERT_TRUE(host.exists("field")); // still drawn while it fades
    EXPECT_FALSE(host.host().hasFocusedField());
    EXPECT_EQ(wanted, (std::vector<bool>{true, false}));
}

// A field holding `start` with the keyboard, for the tables below.
class FocusedField {
public:
    // The body runs once all members exist, the host included. The caret ends up behind `start`,
    // where the paste cases expect it.
    explicit FocusedField(const QString& start) : value_(start) {
        host_.host().focusField("field");
        host_.advance(0);
    }
    TestHost& host() { return host_; }
    const QString& value() const { return value_; }

private:
    tw::test::TempHome home_;
    tw::ManualMainQueue queue_;
    QString value_;
    // Declared last because it takes the queue and its closure reads value_; being last, it is
    // also destroyed first. The closure holds `this`, so the object has to stay where it was made.
    TestHost host_{queue_,
                   [this](BuildContext&) {
                       return textField(value_, "Search", TextStyle{}, [this](const QString& t) { value_ = t; })
                           .testTag("field")
                           .frame(200, 20);
                   },
                   {300, 100}};
};

struct Paste {
    const char* name;
    QString clipboard;
    // What should arrive in the field: the clipboard text with each line break turned into one
    // space.
    QString pasted;
};
std::ostream& operator<<(std::ostream& os, const Paste& p) { return os << p.name; }
class TextFieldPastes : public ::testing::TestWithParam<Paste> {};

TEST_P(TextFieldPastes, ShiftInsertPastesAsCtrlVDoes) {
    QGuiApplication::clipboard()->setText(GetParam().clipboard);
    for (const auto& [key, modifiers] : {std::pair{int(Qt::Key_V), Qt::ControlModifier},
                                         std::pair{int(Qt::Key_Insert), Qt::ShiftModifier}}) {
        // Each shortcut gets a new field, since the first paste would otherwise still be in the
        // text. The "<" shows that the paste goes in at the caret and keeps what was there.
        FocusedField field("<");
        field.host().pressKey(key, modifiers);
        EXPECT_EQ(field.value(), "<" + GetParam().pasted) << key;
        EXPECT_EQ(field.host().host().caretPosition(), 1 + GetParam().pasted.size()) << key;
    }
}

// In the last case "\n", "\r\n" and "\r" count as three breaks: the pair is one, so "a" is
// followed by two spaces and "b" by one.
INSTANTIATE_TEST_SUITE_P(Table, TextFieldPastes,
                         ::testing::Values(Paste{"plain", "abc", "abc"}, Paste{"unix", "a\nb", "a b"},
                                           Paste{"windows", "a\r\nb", "a b"}, Paste{"old_mac", "a\rb", "a b"},
                                           Paste{"each_break_a_space", "a\n\r\nb\r", "a  b "}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Keys pressed in turn: Ctrl+Left/Right (with Shift: selecting).
struct WordMove {
    const char* name;
    QString text;
    int start;
    std::vector<std::pair<int, bool>> keys; // key, with Shift
    // The caret is the end that moves, the anchor the end that stays. They are equal when nothing
    // is selected, and the anchor is the larger when selecting backwards, as in 8 and 13.
    int caret, anchor;
};
std::ostream& operator<<(std::ostream& os, const WordMove& w) { return os << w.name; }
class TextFieldWordMoves : public ::testing::TestWithParam<WordMove> {};

TEST_P(TextFieldWordMoves, CtrlArrowsMoveByWordAsALineEditDoes) {
    const WordMove& w = GetParam();
    FocusedField field(w.text);
    TestHost& h = field.host();
    // The focused field has its caret at the end, so it is taken to the start and stepped forward.
    // One Right per position works because each character in the table is a single QChar.
    h.pressKey(Qt::Key_Home);
    for (int i = 0; i < w.start; ++i) h.pressKey(Qt::Key_Right);
    // Gets the same text, start and moves as the field, as a second opinion on the numbers in the
    // table.
    QLineEdit edit(w.text);
    edit.setCursorPosition(w.start);
    for (const auto& [key, shift] : w.keys) {
        h.pressKey(key, Qt::ControlModifier | (shift ? Qt::ShiftModifier : Qt::NoModifier));
        if (key == Qt::Key_Left) edit.cursorWordBackward(shift);
        else edit.cursorWordForward(shift);
    }
    EXPECT_EQ(h.host().caretPosition(), w.caret);
    EXPECT_EQ(h.host().anchorPosition(), w.anchor);
    // Moving and selecting must leave the text as it was.
    EXPECT_EQ(field.value(), w.text);
    // Qt's own line edit ends in the same place.
    EXPECT_EQ(edit.cursorPosition(), w.caret);
    // QLineEdit does not give out its anchor, so it is worked out as the end of the selection
    // where the cursor is not: with 8 to 13 selected and the cursor at 8, it is 13. Without a
    // selection it is the cursor itself.
    const int editAnchor = !edit.hasSelectedText()                       ? edit.cursorPosition()
                           : edit.cursorPosition() == edit.selectionStart() ? edit.selectionEnd()
                                                                           : edit.selectionStart();
    EXPECT_EQ(editAnchor, w.anchor);
}

constexpr int left = Qt::Key_Left, right = Qt::Key_Right;
// A move right stops at the start of the next word, behind the spaces: from 0 to 6 in "hello
// world" and to 8 with three spaces. A move left crosses the spaces and then the word, from 8 back
// to 0. Two moves with Shift in "one two three" go by way of 4 to 8, with the anchor left at 0.
INSTANTIATE_TEST_SUITE_P(
    Table, TextFieldWordMoves,
    ::testing::Values(
        WordMove{"right_to_the_next_word", "hello world", 0, {{right, false}}, 6, 6},
        WordMove{"right_to_the_end", "hello world", 0, {{right, false}, {right, false}}, 11, 11},
        WordMove{"right_from_inside_a_word", "hello world", 2, {{right, false}}, 6, 6},
        WordMove{"right_over_many_spaces", "hello   world", 0, {{right, false}}, 8, 8},
        WordMove{"left_to_the_word_start", "hello world", 9, {{left, false}}, 6, 6},
        WordMove{"left_over_the_spaces", "hello   world", 8, {{left, false}}, 0, 0},
        WordMove{"left_to_the_start", "hello world", 11, {{left, false}, {left, false}}, 0, 0},
        WordMove{"left_at_the_start_stays", "hello", 0, {{left, false}}, 0, 0},
        WordMove{"right_at_the_end_stays", "hello", 5, {{right, false}}, 5, 5},
        WordMove{"shift_extends_by_words", "one two three", 0, {{right, true}, {right, true}}, 8, 0},
        WordMove{"shift_left_selects_back", "one two three", 13, {{left, true}}, 8, 13},
        WordMove{"accented_words", QString::fromUtf8("über straße"), 0, {{right, false}}, 5, 5}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
