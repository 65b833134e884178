#include "ui/field_editor.h"

#include <gtest/gtest.h>

using namespace tw::ui;

namespace {

Element field(const QString& identity, const QString& text, const QString& tag = {}) {
    Element e;
    e.identity = identity;
    e.node = textField(text, {}, TextStyle{}, [](const QString&) {}).testTag(tag);
    return e;
}

// The field awaited by its tag takes the keyboard when it is built, and a
// field built again with a shorter text keeps the caret and the selection
// inside it.
TEST(FieldEditor, TheFocusedFieldShowsItsCaretInsideItsText) {
    FieldEditor editor;
    editor.awaitTag("search");
    Element other = field("f/1", "other", "name");
    editor.showOn(other);
    EXPECT_FALSE(other.focused);
    Element search = field("f/2", "hello", "search");
    editor.showOn(search);
    EXPECT_EQ(editor.field(), "f/2");
    EXPECT_TRUE(search.focused);
    EXPECT_EQ(search.caret, 5);

    editor.press(1, false);
    editor.press(4, true);
    Element cleared = field("f/2", "hi", "search");
    editor.showOn(cleared);
    EXPECT_EQ(cleared.anchor, 1);
    EXPECT_EQ(cleared.caret, 2);
    EXPECT_EQ(editor.caret(), 2);

    // Letting go of the field ends its edit.
    editor.focus({});
    Element again = field("f/2", "hello", "search");
    editor.showOn(again);
    EXPECT_FALSE(again.focused);
    EXPECT_EQ(editor.caret(), 0);
}

// What an input method's commit replaces: the selection, or the characters
// it names around the caret, never past the text.
TEST(FieldEditor, AnInputMethodReplacesWhatItNames) {
    struct Case {
        const char* name;
        int anchor, caret;
        QString commit;
        int from, length;
        std::optional<QString> text;
        int caretAfter;
    };
    const QString start = "hello world";
    for (const Case& c : std::vector<Case>{
             {"at the caret", 5, 5, "!", 0, 0, "hello! world", 6},
             {"the selection", 0, 5, "bye", 0, 0, "bye world", 3},
             {"before the caret", 5, 5, "p", -2, 2, "help world", 4},
             {"after the caret", 6, 6, "W", 0, 1, "hello World", 7},
             {"past the end", 11, 11, "s", -1, 5, "hello worls", 11},
             {"a deletion", 5, 5, "", -5, 5, " world", 0},
             {"preedit only", 5, 5, "", 0, 0, std::nullopt, 5},
         }) {
        FieldEditor editor;
        editor.focus("f");
        editor.press(c.anchor, false);
        editor.press(c.caret, true);
        const FieldEditor::Edit edit = editor.inputMethod(start, c.commit, "ka", c.from, c.length);
        EXPECT_TRUE(edit.taken) << c.name;
        EXPECT_EQ(edit.text, c.text) << c.name;
        EXPECT_EQ(editor.caret(), c.caretAfter) << c.name;
        EXPECT_EQ(editor.anchor(), c.text ? c.caretAfter : c.anchor) << c.name;
        Element e = field("f", edit.text.value_or(start));
        editor.showOn(e);
        EXPECT_EQ(e.preedit, "ka") << c.name;
    }
}

} // namespace
