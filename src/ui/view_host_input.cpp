#include "ui/view_host.h"

#include "ui/hit_testing.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tw::ui {

namespace {
constexpr double tapSlop = 4;
constexpr double dragDistance = 6;
constexpr Seconds doubleTapInterval = 0.4;
double distance(QPointF d) { return std::hypot(d.x(), d.y()); }
} // namespace

// Every handler below runs inside a HandlerScope on a node handle of its
// own: rebuilds it asks for wait until the event is handled, and nothing of
// the tree is read after it returned.

void ViewHost::pointerMoved(QPointF point) {
    flush();
    HandlerScope scope(*this);
    pointer_ = point;
    pointerInside_ = true;
    if (Element* e = captured_.isEmpty() ? nullptr : find(captured_)) {
        const Node node = e->node;
        const Handlers& h = node.data().handlers();
        if (node.kind() == NodeKind::textField && e->identity == focusedField_) {
            // Pressed and moved: selects from the press to the pointer.
            const int at = caretAt(*e, point);
            if (at != edit_.caret) {
                edit_.caret = at;
                setNeedsRebuild();
            }
        }
        if (h.drag && h.drag->changed) {
            h.drag->changed(point, point - pressPoint_);
            if (!scope.alive()) return;
        }
        if (h.dragSource && !dragging_ && distance(point - pressPoint_) > dragDistance) {
            // The platform's drag takes the pointer from here on.
            dragging_ = true;
            captured_.clear();
            startDrag(node);
            if (!scope.alive()) return;
        }
    }
    presentation_.setTime(queue_.clock().monotonic());
    updateHover();
}

void ViewHost::pointerPressed(QPointF point, Qt::KeyboardModifiers modifiers) {
    flush();
    HandlerScope scope(*this);
    pointer_ = point;
    pointerInside_ = true;
    pressPoint_ = point;
    dragging_ = false;
    Element* target = pressTarget(hitPathAt(point));
    captured_ = target ? target->identity : QString();
    // The pointer took over from the keyboard: its ring goes (the focus stays).
    if (ringShown_) {
        ringShown_ = false;
        repaintFocusRing();
    }
    // A press in a text field gives it the keyboard; one elsewhere takes it away.
    const QString field = target && target->kind() == NodeKind::textField ? target->identity : QString();
    if (target && field == target->identity)
        pressField(*target, point, (modifiers & Qt::ShiftModifier) && field == focusedField_);
    if (field != focusedField_) setFocusedField(field);
    if (!target) return;
    const Node node = target->node;
    if (const auto& drag = node.data().handlers().drag; drag && drag->began) drag->began(point);
}

void ViewHost::pointerReleased(QPointF point) {
    flush();
    HandlerScope scope(*this);
    pointer_ = point;
    const QString id = std::exchange(captured_, QString());
    Element* e = id.isEmpty() ? nullptr : find(id);
    if (!e) return;
    const Node node = e->node;
    const Handlers& h = node.data().handlers();
    const QPointF moved = point - pressPoint_;
    if (h.drag && h.drag->ended) {
        h.drag->ended(point, moved);
        if (!scope.alive()) return;
    }
    bool inside = false;
    for (Element* x : hitPathAt(point)) inside = inside || x->identity == id;
    if (!inside) return;
    const Seconds now = queue_.clock().monotonic();
    const bool tap = !h.drag || distance(moved) <= tapSlop;
    // A second tap soon after the first on the same node is a double tap.
    const bool second = tap && lastTap_ == id && now - lastTapTime_ <= doubleTapInterval &&
                        distance(point - lastTapPoint_) <= dragDistance;
    lastTap_ = second ? QString() : id;
    lastTapTime_ = now;
    lastTapPoint_ = point;
    if (h.buttonAction) {
        if (h.buttonEnabled) h.buttonAction();
    } else if (h.onTap && tap) {
        h.onTap();
        if (!scope.alive()) return;
    }
    if (second && h.onDoubleTap) h.onDoubleTap();
}

bool ViewHost::activate(const QString& identity) {
    flush();
    Element* e = identity.isEmpty() ? nullptr : find(identity);
    if (!e || e->exiting) return false;
    // A control declared around what acts on a click acts through it.
    if (!e->data().handlers().buttonAction && !e->data().handlers().onTap) {
        Element* inner = nullptr;
        e->forEach([&](Element& x) {
            if (!inner && !x.exiting && (x.data().handlers().buttonAction || x.data().handlers().onTap)) inner = &x;
        });
        if (inner) e = inner;
    }
    HandlerScope scope(*this);
    const Node node = e->node;
    const Handlers& h = node.data().handlers();
    if (h.buttonAction) {
        if (!h.buttonEnabled) return false;
        h.buttonAction();
        return true;
    }
    if (!h.onTap) return false;
    h.onTap();
    return true;
}

void ViewHost::pointerLeft() {
    HandlerScope scope(*this);
    pointerInside_ = false;
    updateHover();
}

QString ViewHost::toolTipAt(QPointF point) {
    for (Element* e : hitPathAt(point))
        if (!e->data().toolTip.isEmpty()) return e->data().toolTip;
    return {};
}

void ViewHost::pointerScrolled(QPointF point, QPointF delta) {
    HandlerScope scope(*this);
    for (Element* e : hitPathAt(point)) {
        if (e->kind() != NodeKind::scroll) continue;
        const bool h = e->data().scrollsHorizontally();
        // A vertical wheel also moves a horizontal row.
        const double step = h ? (delta.x() != 0 ? delta.x() : delta.y()) : delta.y();
        if (step == 0 || e->scrollExtent <= 0) continue;
        const double offset = std::clamp(e->scrollOffset - step, 0.0, e->scrollExtent);
        if (offset == e->scrollOffset) continue;
        scrollOffsets_.insert(e->identity, offset);
        rebuild();
        return;
    }
}

std::vector<MenuItem> ViewHost::contextMenuAt(QPointF point) {
    for (Element* e : hitPathAt(point))
        if (!e->data().handlers().contextMenu.empty()) return e->data().handlers().contextMenu;
    return {};
}

std::vector<MenuItem> ViewHost::focusedControlMenu(QRectF* frame) const {
    const Element* control = index_.value(focusedControl_);
    for (const Element* e = control; e; e = e->parent) {
        if (e->data().handlers().contextMenu.empty()) continue;
        if (frame) *frame = transformOf(*control, nullptr).mapRect(presentation_.frame(*control));
        return e->data().handlers().contextMenu;
    }
    return {};
}

namespace {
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
    return text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}
// By word as a line edit moves: to the start of the next word, or of this
// (or the previous) one, passing over the spaces between.
int nextWord(const QString& text, int at) {
    QTextBoundaryFinder f(QTextBoundaryFinder::Word, text);
    f.setPosition(at);
    qsizetype next = f.toNextBoundary();
    while (next >= 0 && next < text.size() && text.at(next).isSpace()) next = f.toNextBoundary();
    return next < 0 ? int(text.size()) : int(next);
}
int previousWord(const QString& text, int at) {
    QTextBoundaryFinder f(QTextBoundaryFinder::Word, text);
    f.setPosition(at);
    qsizetype prev = f.toPreviousBoundary();
    while (prev > 0 && text.at(prev).isSpace()) prev = f.toPreviousBoundary();
    return prev < 0 ? 0 : int(prev);
}
} // namespace

void ViewHost::focusField(const QString& tag) {
    for (Element* e : index_) {
        if (e->kind() != NodeKind::textField || e->data().tag != tag || tag.isEmpty()) continue;
        const int end = int(e->data().text().size());
        edit_ = {end, end, {}};
        setFocusedField(e->identity);
        return;
    }
    // Not built yet: the field takes the keyboard when it is.
    focusTag_ = tag;
    if (tag.isEmpty()) setFocusedField({});
    else setNeedsRebuild();
}

void ViewHost::setFocusedField(const QString& identity) {
    if (identity == focusedField_) return;
    const QString before = std::exchange(focusedField_, identity);
    if (identity.isEmpty()) edit_ = {};
    setNeedsRebuild();
    HandlerScope scope(*this);
    // The field edited is the control the keyboard is on; letting go of it
    // leaves the focus there.
    if (!identity.isEmpty()) {
        setFocusedControl(identity, false);
        if (!scope.alive()) return;
    }
    if (before.isEmpty() != identity.isEmpty()) {
        emit keyboardFocusWanted(!identity.isEmpty());
        if (!scope.alive()) return;
    }
    for (const auto& [id, gained] : {std::pair{before, false}, std::pair{identity, true}}) {
        Element* e = id.isEmpty() ? nullptr : find(id);
        if (!e || !e->data().onFocusChange()) continue;
        const Node node = e->node;
        node.data().onFocusChange()(gained);
        if (!scope.alive()) return;
    }
}

int ViewHost::caretAt(const Element& field, QPointF point) const {
    const auto& d = field.data();
    const auto& text = d.text();
    const bool focused = field.identity == focusedField_;
    const double shift =
        focused ? std::max(0.0, measurer_->width(text.left(edit_.caret), d.textStyle()) + 2 - field.frame.width()) : 0;
    const double x = point.x() - field.frame.x() + shift;
    // The grapheme boundary nearest to the point.
    int best = 0;
    double bestDistance = std::abs(x);
    for (int at = nextGrapheme(text, 0); at > 0 && at <= int(text.size()); at = nextGrapheme(text, at)) {
        const double dist = std::abs(measurer_->width(text.left(at), d.textStyle()) - x);
        if (dist < bestDistance) {
            best = at;
            bestDistance = dist;
        }
        if (at == int(text.size())) break;
    }
    return best;
}

void ViewHost::pressField(Element& field, QPointF point, bool extend) {
    const int at = caretAt(field, point);
    edit_.caret = at;
    if (!extend) edit_.anchor = at;
    edit_.preedit.clear();
    setNeedsRebuild();
}

void ViewHost::editField(const Node& field, const QString& text, int caret) {
    edit_.caret = edit_.anchor = caret;
    edit_.preedit.clear();
    setNeedsRebuild();
    if (text == field.data().text() || !field.data().onTextChange()) return;
    field.data().onTextChange()(text);
}

// The focused field as a key finds it: its text, the caret and the
// selection, and the edits a key makes.
struct ViewHost::FieldKey {
    FieldKey(ViewHost& host, Node node, Qt::KeyboardModifiers modifiers)
        : host(host), field(std::move(node)), value(field.data().text()), n(int(value.size())),
          caret(host.edit_.caret), anchor(host.edit_.anchor), shift(modifiers & Qt::ShiftModifier),
          control(modifiers & Qt::ControlModifier) {
        caret = std::clamp(caret, 0, n);
        anchor = std::clamp(anchor, 0, n);
        from = std::min(caret, anchor);
        to = std::max(caret, anchor);
        selected = from != to;
    }

    bool moveTo(int at) {
        caret = at;
        if (!shift) anchor = at;
        host.setNeedsRebuild();
        return true;
    }
    bool replaceSelection(const QString& with) {
        host.editField(field, value.left(from) + with + value.mid(to), from + int(with.size()));
        return true;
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
        for (const QChar c : text)
            if (c.isPrint() || c.isSurrogate()) typed += c;
        if (typed.isEmpty()) return false;
        return replaceSelection(typed);
    }

    ViewHost& host;
    const Node field;
    const QString& value;
    const int n;
    int& caret;
    int& anchor;
    int from = 0, to = 0;
    bool selected = false;
    const bool shift, control;
};

std::optional<bool> ViewHost::FieldKey::edit(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (const auto& submit = field.data().onSubmit()) submit();
        return true;
    case Qt::Key_Escape:
        host.setFocusedField({});
        return true;
    case Qt::Key_Left:
        if (control) return moveTo(previousWord(value, caret));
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
            host.editField(field, value.left(start) + value.mid(caret), start);
        }
        return true;
    case Qt::Key_Delete:
        if (shift) copy(); // Shift+Delete cuts
        if (selected) return replaceSelection({});
        if (caret < n) host.editField(field, value.left(caret) + value.mid(nextGrapheme(value, caret)), caret);
        return true;
    case Qt::Key_Insert:
        if (control) copy();
        if (shift) return paste();
        return true;
    default:
        return std::nullopt;
    }
}

bool ViewHost::FieldKey::shortcut(int key) {
    switch (key) {
    case Qt::Key_A:
        anchor = 0;
        caret = n;
        host.setNeedsRebuild();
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

bool ViewHost::keyPressed(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    flush();
    Element* e = focusedField_.isEmpty() ? nullptr : find(focusedField_);
    if (!e) return navigationKeyPressed(key, modifiers);
    HandlerScope scope(*this);
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        // Tabbing out of a field leaves it.
        navigationKeyPressed(key, modifiers);
        if (scope.alive()) setFocusedField({});
        return true;
    }
    FieldKey field(*this, e->node, modifiers);
    if (const std::optional<bool> taken = field.edit(key)) return *taken;
    if (field.control) return field.shortcut(key);
    return field.type(text);
}

bool ViewHost::inputMethod(const QString& commit, const QString& preedit, int replaceFrom, int replaceLength) {
    flush();
    Element* e = focusedField_.isEmpty() ? nullptr : find(focusedField_);
    if (!e) return false;
    HandlerScope scope(*this);
    const Node field = e->node;
    const QString& value = field.data().text();
    const int n = int(value.size());
    int from = std::clamp(std::min(edit_.caret, edit_.anchor), 0, n);
    int to = std::clamp(std::max(edit_.caret, edit_.anchor), 0, n);
    if (replaceLength > 0) {
        from = std::clamp(edit_.caret + replaceFrom, 0, n);
        to = std::clamp(from + replaceLength, 0, n);
    }
    if (!commit.isEmpty() || replaceLength > 0) editField(field, value.left(from) + commit + value.mid(to), from + int(commit.size()));
    edit_.preedit = preedit;
    setNeedsRebuild();
    return true;
}

QVariant ViewHost::inputMethodQuery(Qt::InputMethodQuery query) const {
    const Element* e = focusedField_.isEmpty() ? nullptr : index_.value(focusedField_);
    if (query == Qt::ImEnabled) return e != nullptr;
    if (!e) return {};
    const auto& d = e->data();
    switch (query) {
    case Qt::ImCursorRectangle: {
        const double x = std::min(measurer_->width(d.text().left(edit_.caret), d.textStyle()), e->frame.width());
        return QRectF(e->frame.x() + x, e->frame.y(), 1, e->frame.height());
    }
    case Qt::ImSurroundingText:
        return d.text();
    case Qt::ImCursorPosition:
        return edit_.caret;
    case Qt::ImAnchorPosition:
        return edit_.anchor;
    case Qt::ImCurrentSelection:
        return d.text().mid(std::min(edit_.caret, edit_.anchor), std::abs(edit_.caret - edit_.anchor));
    case Qt::ImHints:
        return int(Qt::ImhNoPredictiveText);
    default:
        return {};
    }
}

void ViewHost::startDrag(const Node& node) {
    const Handlers& h = node.data().handlers();
    QMimeData* data = h.dragSource ? h.dragSource() : nullptr;
    if (!data) return;
    drag_ = {h.dragPreview, h.onDragEnded};
    emit dragRequested(data);
}

void ViewHost::finishDrag(Qt::DropAction action) {
    auto ended = std::move(drag_.ended);
    drag_ = {};
    if (!ended) return;
    HandlerScope scope(*this);
    ended(action);
}

} // namespace tw::ui
