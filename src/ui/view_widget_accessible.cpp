/*
 * Flattens the view's built element tree into a table of accessible objects keyed by identity, and
 * answers a screen reader from it. Lookups go through refresh(), which reads the tree again only
 * when the host's build count has moved. read() then compares the new table with the old one,
 * carries interfaces over for identities that stayed under the same parent, and sends events for
 * the differences if someone listens. Interfaces of vanished objects are deleted later, from the
 * queue or by the destructor. Focus takes its own path, from the host's signal or a window
 * activation to focusMoved().
 */
#include "ui/view_widget_accessible.h"

#include "ui/view_element_accessible.h"
#include "ui/view_accessibility.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace tw::ui {

namespace {

// Calls back when the watched object gets a WindowActivate. The filter returns false, so the event
// still reaches the widget.
class WindowActivationWatch final : public QObject {
public:
    WindowActivationWatch(QObject* parent, std::function<void()> activated)
        : QObject(parent), activated_(std::move(activated)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) activated_();
        return false;
    }

private:
    std::function<void()> activated_;
};

} // namespace

ViewWidgetAccessible::ViewWidgetAccessible(ViewWidget* widget) : QAccessibleWidget(widget, QAccessible::Pane) {
    // Read again after each rebuild only while someone listens; asked
    // otherwise, the tree is read then.
    QObject::connect(&widget->host(), &ViewHost::presented, &watcher_, [this] {
        if (accessibleTreeHasListener()) refresh();
    });
    QObject::connect(&widget->host(), &ViewHost::focusedControlChanged, &watcher_, [this](const QString& identity) {
        if (accessibleTreeHasListener()) focusMoved(identity);
    });
    // A reader drops news of the focus from a window that is not the active
    // one yet (the notch takes the keyboard before the X server hands it
    // over): told again once it is. Qt tells of the panel's own focus after
    // the activation, and a reader speaks what it heard of last: the control
    // is told on the queue's next turn, after Qt.
    widget->installEventFilter(new WindowActivationWatch(&watcher_, [this] {
        if (!accessibleTreeHasListener() || host().focusedControl().isEmpty()) return;
        // The watcher is a member, so its QPointer turns null along with this object; it has to be
        // tested before any member is touched. The other conditions are asked again because they
        // may have changed while the call waited.
        host().queue().post([this, alive = QPointer<QObject>(&watcher_)] {
            if (!alive || !accessibleTreeHasListener() || host().focusedControl().isEmpty()) return;
            // With the last told focus forgotten, focusMoved() sees a change even if the same
            // control still has the focus; otherwise it would return without telling anyone.
            focused_.clear();
            focusMoved(host().focusedControl());
        });
    }));
}

// A name set on the QWidget itself wins; the spoken name only fills in when that one is empty.
QString ViewWidgetAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty() && !view()->spokenName().isEmpty())
        return view()->spokenName();
    return QAccessibleWidget::text(t);
}

// read() registered these interfaces with Qt, which keeps them until they are deleted by id. Both
// the retired ones and those still in the table have to go here.
ViewWidgetAccessible::~ViewWidgetAccessible() {
    dropRetired();
    for (const Entry& e : std::as_const(entries_)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(e.face));
}

// Emptying the list also lets read() post again, since it posts this call only when it finds the
// list empty.
void ViewWidgetAccessible::dropRetired() {
    for (QAccessible::Id id : retired_) QAccessible::deleteAccessibleInterface(id);
    retired_.clear();
}

void ViewWidgetAccessible::refresh() const {
    auto* self = const_cast<ViewWidgetAccessible*>(this);
    // The first read is silent: with no earlier table to compare with, every object would be
    // announced as created.
    if (!read_ || readAt_ != host().treeBuilds()) self->read(read_ && accessibleTreeHasListener());
}

// Adds the objects to one shared table and lists the identities of this level in order. A group g
// holding a and b puts g, a and b in the table, g in the order, and a, b in g's children. An
// object that is skipped takes its whole subtree with it.
void ViewWidgetAccessible::flatten(std::vector<AccessibleObject>&& objects, const QString& parent,
                                   QHash<QString, Entry>& into, std::vector<QString>& order) const {
    for (AccessibleObject& o : objects) {
        // Two objects of one identity cannot both be reached; the first stays.
        if (o.identity.isEmpty() || into.contains(o.identity)) continue;
        // The identity is copied and the children taken out before the object is moved into the
        // table, so the stored object has no children of its own.
        const QString identity = o.identity;
        order.push_back(identity);
        std::vector<AccessibleObject> children = std::move(o.children);
        into.insert(identity, Entry{std::move(o), parent, {}, nullptr});
        // The table may grow meanwhile: the entry is found again after.
        std::vector<QString> below;
        flatten(std::move(children), identity, into, below);
        into[identity].children = std::move(below);
    }
}

// Replaces the table with one read from the current tree. Destroyed events go out while the old
// table stands, created and changed events once the new one is in place, so a question asked back
// during an event finds the table that fits it.
void ViewWidgetAccessible::read(bool announce) {
    // Marked first, so a refresh() from inside an event sent below returns at once unless the tree
    // was built again.
    read_ = true;
    readAt_ = host().treeBuilds();
    QHash<QString, Entry> fresh;
    std::vector<QString> top;
    fresh.reserve(entries_.size());
    if (const Element* root = host().builtRoot()) flatten(accessibleObjects(*root), {}, fresh, top);

    // An object that moved to another parent is a new one there.
    const auto kept = [&](const QString& identity, const Entry& old) {
        const auto it = fresh.constFind(identity);
        return it != fresh.constEnd() && it->parent == old.parent;
    };
    std::vector<QString> gone;
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
        if (!kept(it.key(), *it)) gone.push_back(it.key());
    // Told while the object still stands where it stood.
    for (const QString& identity : gone) {
        if (!announce) continue;
        QAccessibleEvent event(entries_[identity].face, QAccessible::ObjectDestroyed);
        notify(event);
    }
    QHash<QString, Entry> old;
    old.swap(entries_);
    // One posted call serves every read before it runs: a read that finds the list filled just
    // adds to it. So this test has to come before the loop that fills the list.
    if (!gone.empty() && retired_.empty()) {
        host().queue().post(lifetime_, [this] { dropRetired(); });
    }
    for (const QString& identity : gone) {
        retired_.push_back(QAccessible::uniqueId(old[identity].face));
        // Taken out of the old table as well, so an object that moved to another parent finds no
        // match below and gets a new interface.
        old.remove(identity);
    }

    std::vector<QString> created;
    std::vector<std::pair<QString, Entry>> changed; // with what they were
    for (auto it = fresh.begin(); it != fresh.end(); ++it) {
        if (auto was = old.find(it.key()); was != old.end()) {
            it->face = was->face;
            if (!it->object.sameAs(was->object)) changed.emplace_back(it.key(), *was);
        } else {
            it->face = new ViewElementAccessible(*this, it.key());
            QAccessible::registerAccessibleInterface(it->face);
            created.push_back(it.key());
        }
    }
    entries_ = std::move(fresh);
    top_ = std::move(top);
    if (!announce) return;

    for (const QString& identity : created) {
        QAccessibleEvent event(entries_[identity].face, QAccessible::ObjectCreated);
        notify(event);
    }
    for (const auto& [identity, was] : changed) {
        const Entry& now = entries_[identity];
        if (now.object.name != was.object.name) {
            QAccessibleEvent event(now.face, QAccessible::NameChanged);
            notify(event);
        }
        if (now.object.description != was.object.description) {
            QAccessibleEvent event(now.face, QAccessible::DescriptionChanged);
            notify(event);
        }
        if (now.object.value != was.object.value) {
            // A text field tells its whole text as replaced from position 0: going from "abc" to
            // "abcd" is sent as "abc" removed and "abcd" inserted. Other roles send just the
            // current value.
            if (now.object.role == AccessibleRole::textField) {
                QAccessibleTextUpdateEvent event(now.face, 0, was.object.value, now.object.value);
                notify(event);
            } else {
                QAccessibleValueChangeEvent event(now.face, now.face->currentValue());
                notify(event);
            }
        }
        // These flags say which states changed, not what they are now: unchecking a box sets
        // states.checked too.
        QAccessible::State states;
        states.checked = now.object.checked != was.object.checked;
        states.selected = now.object.selected != was.object.selected;
        states.disabled = now.object.enabled != was.object.enabled;
        if (states.checked || states.selected || states.disabled) {
            QAccessibleStateChangeEvent event(now.face, states);
            notify(event);
        }
    }
}

// An object matches by its own identity or by the control it acts on. An empty identity skips the
// search, so only the loss of focus is told.
void ViewWidgetAccessible::focusMoved(const QString& identity) {
    refresh();
    const QString before = focused_;
    focused_.clear();
    for (auto it = entries_.cbegin(); it != entries_.cend() && !identity.isEmpty(); ++it)
        if (!it->object.isGroup() && (it.key() == identity || it->object.actionTarget == identity)) focused_ = it.key();
    if (focused_ == before) return;
    QAccessible::State focus;
    focus.focused = true;
    // Both ends of the move get a state change. The one before may have left the table since, and
    // is then passed over.
    for (const QString& which : {before, focused_}) {
        if (which.isEmpty() || !entries_.contains(which)) continue;
        QAccessibleStateChangeEvent event(entries_[which].face, focus);
        notify(event);
    }
    if (!focused_.isEmpty()) {
        QAccessibleEvent event(entries_[focused_].face, QAccessible::Focus);
        notify(event);
    }
}

void ViewWidgetAccessible::notify(QAccessibleEvent& event) const { sendAccessibleTreeEvent(event); }

// The pointer is into the table and lasts only until the next read replaces it, so it must not be
// kept across rebuilds.
const ViewWidgetAccessible::Entry* ViewWidgetAccessible::entry(const QString& identity) const {
    refresh();
    const auto it = entries_.constFind(identity);
    return it == entries_.constEnd() ? nullptr : &*it;
}

QAccessibleInterface* ViewWidgetAccessible::interfaceOf(const QString& identity) const {
    const Entry* e = entry(identity);
    return e ? e->face : nullptr;
}

// A text field also counts as focused by its element's own flag, even when the host names no
// focused control.
bool ViewWidgetAccessible::isFocused(const Entry& e) const {
    const QString control = host().focusedControl();
    if (!control.isEmpty() && (control == e.object.identity || control == e.object.actionTarget)) return true;
    const Element* element = host().find(e.object.identity);
    return element && element->kind() == NodeKind::textField && element->focused;
}

QRect ViewWidgetAccessible::screenRect(const QString& identity) const {
    const Entry* e = entry(identity);
    if (!e) return {};
    // A group is the union of its members, nested groups included. A member that is not found
    // gives a null rect, which adds nothing to the union.
    if (e->object.isGroup()) {
        QRect r;
        for (const QString& c : e->children) r |= screenRect(c);
        return r;
    }
    const Element* element = host().find(identity);
    if (!element) return {};
    const Presentation& p = host().presentation();
    // The frame goes through the element's accumulated transform before it is mapped to the
    // screen.
    const QRectF inView = p.accumulated(*element).mapRect(p.frame(*element));
    return forReader(QRectF(view()->mapToGlobal(inView.topLeft()), inView.size()));
}

QRect ViewWidgetAccessible::forReader(const QRectF& global) const {
    static const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    const QScreen* screen = view()->screen();
    const double ratio = view()->devicePixelRatioF();
    if (!x11 || !screen || ratio == 1) return global.toAlignedRect();
    // A screen's corner stands where it stands in the server's pixels.
    const QPointF corner = screen->geometry().topLeft();
    // Only the offset from the screen's corner is scaled. At ratio 2 with the corner at (1920, 0),
    // a 100 by 20 rect at (2020, 50) becomes 200 by 40 at (2120, 100).
    return QRectF(corner + (global.topLeft() - corner) * ratio, global.size() * ratio).toAlignedRect();
}

QRect ViewWidgetAccessible::rect() const {
    if (!view()->isVisible()) return {};
    return forReader(QRectF(view()->mapToGlobal(QPointF()), view()->size()));
}

int ViewWidgetAccessible::childCount() const {
    refresh();
    return int(top_.size());
}

QAccessibleInterface* ViewWidgetAccessible::child(int index) const {
    refresh();
    return index >= 0 && index < int(top_.size()) ? interfaceOf(top_[index]) : nullptr;
}

// Looks at the top level only; a nested object's interface gives -1.
int ViewWidgetAccessible::indexOfChild(const QAccessibleInterface* child) const {
    refresh();
    for (size_t i = 0; i < top_.size(); ++i)
        if (interfaceOf(top_[i]) == child) return int(i);
    return -1;
}

// Searched from the last child back, so where two overlap the later one wins. The result is a
// top-level object, not one nested in it.
QAccessibleInterface* ViewWidgetAccessible::childAt(int x, int y) const {
    for (int i = childCount() - 1; i >= 0; --i)
        if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
    return nullptr;
}

// Unlike child(), this searches the objects of every level. Groups and static text are passed over
// even when they match.
QAccessibleInterface* ViewWidgetAccessible::focusChild() const {
    refresh();
    for (const Entry& e : entries_)
        if (!e.object.isGroup() && e.object.role != AccessibleRole::staticText && isFocused(e)) return e.face;
    return nullptr;
}

} // namespace tw::ui
