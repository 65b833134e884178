#pragma once

#include "ui/element.h"
#include "ui/text_measurer.h"

#include <QVariant>

#include <optional>

namespace tw::ui {

// The text field that has the keyboard (by identity), its caret, its
// selection and the input method's text not yet committed; and what keys,
// presses and the input method do to them and to the field's text.
class FieldEditor {
public:
    const QString& field() const { return field_; }
    bool editing() const { return !field_.isEmpty(); }
    int caret() const { return caret_; }
    int anchor() const { return anchor_; }

    // Gives the keyboard to the field `identity` (empty: takes it away, and
    // the edit with it); answers the field that had it.
    QString focus(const QString& identity);
    // The caret at `at`, nothing selected, no preedit.
    void placeCaret(int at);
    // The field tagged `tag` takes the keyboard once it is built.
    void awaitTag(const QString& tag) { awaitedTag_ = tag; }
    // A field's element as it is built: the field awaited takes the
    // keyboard (with the caret at its end), and the focused one shows the
    // caret, kept inside its text.
    void showOn(Element& field);

    // The caret nearest to `point` (view coordinates) in `field`.
    int caretAt(const Element& field, QPointF point, const TextMeasurer& measurer) const;
    // A press at `at` (with Shift, `extend`: the selection grows to it).
    void press(int at, bool extend);
    // Moved while pressed: selects from the press up to `at`; true when the
    // caret moved.
    bool dragTo(int at);

    // What a key or the input method did.
    struct Edit {
        bool taken = false;  // the field took it
        bool shown = false;  // the caret, the selection or the text changed: rebuild
        std::optional<QString> text; // the field's new text
        bool submitted = false;      // Return
        bool left = false;           // Escape: the field lets go of the keyboard
    };
    // A key on the focused field whose text is `text`.
    Edit key(const QString& text, int key, Qt::KeyboardModifiers modifiers, const QString& typed);
    // Input method text: `commit` replaces the selection (or `replaceLength`
    // characters from `replaceFrom` relative to the caret), `preedit` shows
    // at the caret until committed.
    Edit inputMethod(const QString& text, const QString& commit, const QString& preedit, int replaceFrom,
                     int replaceLength);
    // What an input method asks about the focused field (`field`, none
    // when it is not built).
    QVariant query(Qt::InputMethodQuery query, const Element* field, const TextMeasurer& measurer) const;

private:
    struct Key;

    QString field_;
    int caret_ = 0, anchor_ = 0;
    QString preedit_;
    QString awaitedTag_;
};

} // namespace tw::ui
