/*
 * Works out what keys, pointer presses and input method text do to the caret, the selection and
 * the text of the field that has the keyboard. The editor keeps the field's identity, caret,
 * anchor and preedit, but not its text: callers pass that in, and a changed text goes back in an
 * Edit. The selection is the span between anchor and caret, in either order, counted in UTF-16
 * units. Since the text can change between calls, positions are clamped to it where keys, commits
 * and rebuilt elements use them.
 */
#include "ui/field_editor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace tw::ui {

namespace {
// Steps by grapheme so that the caret does not land inside a surrogate pair or between a letter
// and its combining accent. Qt answers -1 when no boundary follows, which becomes the end of the
// text.
int nextGrapheme(const QString& text, int at) {
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    f.setPosition(at);
    const qsizetype next = f.toNextBoundary();
    return next < 0 ? int(text.size()) : int(next);
}
int previousGrapheme(const QString& text, int at) {
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    f.setPosition(at);
    const qsizetype prev = f.toPreviousBoundary();
    return prev < 0 ? 0 : int(prev);
}
QClipboard* clipboard() { return qGuiApp ? QGuiApplication::clipboard() : nullptr; }
// Pasted into one line: each line break ("\r\n", "\r" or "\n") becomes a space.
QString oneLine(QString text) {
    // The pair goes first: replaced one by one, "\r\n" would leave two spaces.
    return text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}
// By word as a line edit moves: to the start of the next word, or of this
// (or the previous) one, passing over the spaces between.
int nextWord(const QString& text, int at) {
    QTextBoundaryFinder f(QTextBoundaryFinder::Word, text);
    f.setPosition(at);
    // In "one two" from 0 the first boundary is 3, the space, so the loop goes on to 4, where
    // "two" starts.
    qsizetype next = f.toNextBoundary();
    while (next >= 0 && next < text.size() && text.at(next).isSpace()) next = f.toNextBoundary();
    return next < 0 ? int(text.size()) : int(next);
}
int previousWord(const QString& text, int at) {
    QTextBoundaryFinder f(QTextBoundaryFinder::Word, text);
    f.setPosition(at);
    // In "one two" from 4 the boundary before is 3, a space, so the loop goes on to 0.
    qsizetype prev = f.toPreviousBoundary();
    while (prev > 0 && text.at(prev).isSpace()) prev = f.toPreviousBoundary();
    return prev < 0 ? 0 : int(prev);
}
} // namespace

QString FieldEditor::focus(const QString& identity) {
    QString before = std::exchange(field_, identity);
    if (identity.isEmpty()) {
        // Only letting go resets these; when another field takes over, the old positions stay
        // until placeCaret or press sets them.
        caret_ = anchor_ = 0;
        preedit_.clear();
    }
    return before;
}

void FieldEditor::placeCaret(int at) {
    caret_ = anchor_ = at;
    preedit_.clear();
}

void FieldEditor::showOn(Element& e) {
    const auto& d = e.data();
    const int n = int(d.text().size());
    // The wait ends with the first field built with the tag, and only while no other field has the
    // keyboard.
    if (field_.isEmpty() && !awaitedTag_.isEmpty() && d.tag == awaitedTag_) {
        field_ = e.identity;
        placeCaret(n);
        awaitedTag_.clear();
    }
    e.focused = e.identity == field_;
    if (!e.focused) return;
    // The text may have become shorter since the caret was placed.
    caret_ = std::clamp(caret_, 0, n);
    anchor_ = std::clamp(anchor_, 0, n);
    e.caret = caret_;
    e.anchor = anchor_;
    e.preedit = preedit_;
}

int FieldEditor::caretAt(const Element& field, QPointF point, const TextMeasurer& measurer) const {
    const auto& d = field.data();
    const auto& text = d.text();
    const bool focused = field.identity == field_;
    // How far the focused text is moved left to keep the caret in view. With 150 of text before
    // the caret and a field 100 wide it is 52, so a point 10 inside the field lies 62 into the
    // text.
    const double shift =
        focused ? std::max(0.0, measurer.width(text.left(caret_), d.textStyle()) + 2 - field.frame.width()) : 0;
    const double x = point.x() - field.frame.x() + shift;
    // The grapheme boundary nearest to the point.
    int best = 0;
    double bestDistance = std::abs(x);
    for (int at = nextGrapheme(text, 0); at > 0 && at <= int(text.size()); at = nextGrapheme(text, at)) {
        const double dist = std::abs(measurer.width(text.left(at), d.textStyle()) - x);
        // On a tie the earlier boundary stays.
        if (dist < bestDistance) {
            best = at;
            bestDistance = dist;
        }
        // At the end nextGrapheme keeps answering the text's size, so the loop would not finish
        // without this.
        if (at == int(text.size())) break;
    }
    return best;
}

void FieldEditor::press(int at, bool extend) {
    caret_ = at;
    if (!extend) anchor_ = at;
    preedit_.clear();
}

// The anchor stays where the press left it, so the selection spans from there to the caret.
bool FieldEditor::dragTo(int at) { return std::exchange(caret_, at) != at; }

// The focused field as a key finds it: its text, the caret and the
// selection, and the edits a key makes.
struct FieldEditor::Key {
    Key(FieldEditor& editor, const QString& text, Qt::KeyboardModifiers modifiers)
        : editor(editor), value(text), n(int(value.size())), caret(editor.caret_), anchor(editor.anchor_),
          shift(modifiers & Qt::ShiftModifier), control(modifiers & Qt::ControlModifier) {
        // These are references, so the clamping also corrects the editor's own caret and anchor.
        caret = std::clamp(caret, 0, n);
        anchor = std::clamp(anchor, 0, n);
        from = std::min(caret, anchor);
        to = std::max(caret, anchor);
        selected = from != to;
    }

    bool moveTo(int at) {
        caret = at;
        if (!shift) anchor = at;
        out.shown = true;
        return true;
    }
    bool change(const QString& text, int at) {
        editor.placeCaret(at);
        out.shown = true;
        out.text = text;
        return true;
    }
    // With "hello" selected from 1 to 4, "a" gives "hao" and the caret at 2. Without a selection
    // `from` equals `to`, and the text goes in at the caret.
    bool replaceSelection(const QString& with) {
        return change(value.left(from) + with + value.mid(to), from + int(with.size()));
    }
    void copy() const {
        if (selected)
            if (QClipboard* c = clipboard()) c->setText(value.mid(from, to - from));
    }
    bool paste() {
        if (QClipboard* c = clipboard()) return replaceSelection(oneLine(c->text()));
        return true;
    }

    // Return, Escape, the caret's moves and deleting; none for another key.
    std::optional<bool> edit(int key);
    // Ctrl with a letter: select all, copy, cut, paste.
    bool shortcut(int key);
    // What the key types, printable characters only.
    bool type(const QString& text) {
        QString typed;
        // Half of a surrogate pair does not count as printable by itself; without the second test,
        // characters such as emoji would be dropped.
        for (const QChar c : text)
            if (c.isPrint() || c.isSurrogate()) typed += c;
        if (typed.isEmpty()) return false;
        return replaceSelection(typed);
    }

    FieldEditor& editor;
    const QString value;
    const int n;
    int& caret;
    int& anchor;
    // The selection's ends as the key found them; they do not follow later caret moves, so a Key
    // serves one key press.
    int from = 0, to = 0;
    bool selected = false;
    const bool shift, control;
    Edit out;
};

// An empty answer passes the key on to `shortcut` or `type`. Backspace at the start and Delete at
// the end change nothing but still count as taken.
std::optional<bool> FieldEditor::Key::edit(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        out.submitted = true;
        return true;
    case Qt::Key_Escape:
        out.left = true;
        return true;
    case Qt::Key_Left:
        if (control) return moveTo(previousWord(value, caret));
        // Without Shift, an arrow closes the selection at its end on that side instead of stepping
        // from the caret.
        if (selected && !shift) return moveTo(from);
        return moveTo(previousGrapheme(value, caret));
    case Qt::Key_Right:
        if (control) return moveTo(nextWord(value, caret));
        if (selected && !shift) return moveTo(to);
        return moveTo(nextGrapheme(value, caret));
    case Qt::Key_Home:
    case Qt::Key_Up:
        return moveTo(0);
    case Qt::Key_End:
    case Qt::Key_Down:
        return moveTo(n);
    case Qt::Key_Backspace:
        if (selected) return replaceSelection({});
        if (caret > 0) {
            const int start = previousGrapheme(value, caret);
            change(value.left(start) + value.mid(caret), start);
        }
        return true;
    case Qt::Key_Delete:
        if (shift) copy(); // Shift+Delete cuts
        if (selected) return replaceSelection({});
        if (caret < n) change(value.left(caret) + value.mid(nextGrapheme(value, caret)), caret);
        return true;
    case Qt::Key_Insert:
        if (control) copy();
        if (shift) return paste();
        return true;
    default:
        return std::nullopt;
    }
}

bool FieldEditor::Key::shortcut(int key) {
    switch (key) {
    case Qt::Key_A:
        anchor = 0;
        caret = n;
        out.shown = true;
        return true;
    case Qt::Key_C:
        copy();
        return true;
    case Qt::Key_X:
        copy();
        if (selected) replaceSelection({});
        return true;
    case Qt::Key_V:
        return paste();
    default:
        return false;
    }
}

FieldEditor::Edit FieldEditor::key(const QString& text, int key, Qt::KeyboardModifiers modifiers,
                                   const QString& typed) {
    Key k(*this, text, modifiers);
    // Editing keys come first, so Ctrl+Left reaches the word move. With Ctrl held, the typed text
    // is not inserted.
    if (const std::optional<bool> taken = k.edit(key)) k.out.taken = *taken;
    else k.out.taken = k.control ? k.shortcut(key) : k.type(typed);
    return k.out;
}

FieldEditor::Edit FieldEditor::inputMethod(const QString& text, const QString& commit, const QString& preedit,
                                           int replaceFrom, int replaceLength) {
    const int n = int(text.size());
    int from = std::clamp(std::min(caret_, anchor_), 0, n);
    int to = std::clamp(std::max(caret_, anchor_), 0, n);
    // With "hello", the caret at 5, `replaceFrom` -2 and `replaceLength` 2, the span is 3 to 5;
    // committing "p" gives "help" and the caret at 4.
    if (replaceLength > 0) {
        from = std::clamp(caret_ + replaceFrom, 0, n);
        to = std::clamp(from + replaceLength, 0, n);
    }
    Edit out{.taken = true, .shown = true};
    if (!commit.isEmpty() || replaceLength > 0) {
        placeCaret(from + int(commit.size()));
        out.text = text.left(from) + commit + text.mid(to);
    }
    // Set after placeCaret, which clears the preedit. Without a commit or a replacement, text and
    // selection stay as they are.
    preedit_ = preedit;
    return out;
}

QVariant FieldEditor::query(Qt::InputMethodQuery query, const Element* e, const TextMeasurer& measurer) const {
    if (query == Qt::ImEnabled) return e != nullptr;
    if (!e) return {};
    const auto& d = e->data();
    switch (query) {
    case Qt::ImCursorRectangle: {
        // Held to the field's width, as text wider than the field is moved left under the caret.
        const double x = std::min(measurer.width(d.text().left(caret_), d.textStyle()), e->frame.width());
        return QRectF(e->frame.x() + x, e->frame.y(), 1, e->frame.height());
    }
    case Qt::ImSurroundingText:
        return d.text();
    case Qt::ImCursorPosition:
        return caret_;
    case Qt::ImAnchorPosition:
        return anchor_;
    case Qt::ImCurrentSelection:
        return d.text().mid(std::min(caret_, anchor_), std::abs(caret_ - anchor_));
    case Qt::ImHints:
        return int(Qt::ImhNoPredictiveText);
    default:
        return {};
    }
}

} // namespace tw::ui
