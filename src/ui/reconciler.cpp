// Rebuilding: the new tree against the old by identity, what leaves and
// what appears, its layout and the targets its values move to.
#include "ui/view_host.h"

#include "ui/kind_properties.h"
#include "ui/layout.h"
#include "ui/view_state_storage.h"

#include <algorithm>

namespace tw::ui {

namespace {
void collectDisappear(Element& e, std::vector<std::function<void()>>& calls) {
    if (e.exiting) return; // told already when it began to leave
    e.forEach([&](Element& x) {
        if (x.data().handlers().onDisappear) calls.push_back(x.data().handlers().onDisappear);
    });
}
} // namespace

std::unique_ptr<Element> ViewHost::build(const Node& node, Element* parent, int slot, QColor foreground,
                                         std::optional<Animation> curve) {
    auto e = std::make_unique<Element>();
    e->node = node;
    const auto& d = node.data();
    e->parent = parent;
    e->slot = slot;
    // A positional child is known by its slot and its kind, so a different
    // kind of view in the same slot is a removal and an insertion.
    const QString own = d.id.isEmpty() ? QString::number(slot) + QLatin1Char(char('a' + int(d.kind())))
                                       : QStringLiteral("#") + d.id;
    e->identity = parent ? parent->identity + QLatin1Char('/') + own : own;
    // The innermost binding whose value changed sets the curve for the subtree.
    for (int i = int(d.animations.size()) - 1; i >= 0; --i) {
        const QString key = e->identity + QLatin1Char('@') + QString::number(i);
        auto it = bindings_.find(key);
        if (it != bindings_.end() && *it != d.animations[size_t(i)].value) curve = d.animations[size_t(i)].curve;
        bindings_.insert(key, d.animations[size_t(i)].value);
    }
    e->transaction = curve;
    if (node.kind() == NodeKind::scroll) e->scrollOffset = scrollOffsets_.value(e->identity, 0);
    if (node.kind() == NodeKind::textField) editor_.showOn(*e);
    if (node.kind() == NodeKind::effect && d.foreground()) foreground = *d.foreground();
    e->foreground = foreground;
    if (node.kind() == NodeKind::deferred) {
        ViewState& state = viewStates_[e->identity];
        if (!state.s_) {
            state.s_ = std::make_shared<ViewState::Storage>();
            state.s_->host = this;
            state.s_->hostAlive = lifetime_.watch();
        }
        Node content = d.body() ? d.body()(state, queue_.clock().now()) : Node();
        if (!content.isEmpty()) e->children.push_back(build(content, e.get(), 0, foreground, curve));
        return e;
    }
    for (size_t i = 0; i < d.children.size(); ++i) {
        if (d.children[i].isEmpty()) continue;
        e->children.push_back(build(d.children[i], e.get(), int(i), foreground, curve));
    }
    return e;
}

void ViewHost::rebuild() {
    if (handling_ > 0 || building_) {
        // Asked for from inside a handler or a build: runs when that ends.
        dirty_ = true;
        return;
    }
    building_ = true;
    dirty_ = false;
    presentation_.setTime(queue_.clock().monotonic());
    BuildContext context(*this);
    Node tree = view_ ? view_(context) : Node();
    if (tree.isEmpty()) tree = zstack({});
    tree_ = tree;
    buildTree(tree, false);
}

void ViewHost::rebuildTimelines() {
    if (handling_ > 0 || building_ || dirty_ || tree_.isEmpty()) {
        // A whole rebuild is due anyway (and rebuilds the timelines too).
        if (dirty_) flush();
        return;
    }
    building_ = true;
    presentation_.setTime(queue_.clock().monotonic());
    buildTree(tree_, true);
}

// What one rebuild compares and what it has to tell once the new tree stands.
struct ViewHost::TreeChange {
    std::unique_ptr<Element> old;
    QHash<QString, Element*> oldAll; // every element of the old tree
    QSet<QString> oldLive;           // those of them not leaving
    std::vector<Element*> fresh;     // the new tree in preorder
    QSet<QString> freshIds;
    // Handlers to call (appear, disappear, size and frame changes), in order.
    std::vector<std::function<void()>> calls;
};

void ViewHost::buildTree(const Node& tree, bool timelinesOnly) {
    ++treeBuilds_;
    TreeChange change;
    // The focus order as it stood, to find where a focused control that goes leaves the focus.
    QStringList focusOrder;
    if (!focus_.control().isEmpty())
        for (const Element* e : ControlFocus::controls(root_.get())) focusOrder << e->identity;
    change.old = std::move(root_);
    if (change.old) indexOldTree(change);

    root_ = build(tree, nullptr, 0, Qt::white, timelinesOnly ? std::nullopt : transaction_);
    if (!timelinesOnly) transaction_.reset();
    root_->forEach([&](Element& e) {
        change.fresh.push_back(&e);
        change.freshIds.insert(e.identity);
    });

    // A root replaced whole goes with everything under it.
    if (change.old && !change.freshIds.contains(change.old->identity)) collectDisappear(*change.old, change.calls);
    keepLeavingChildren(change);
    startAppearing(change);
    change.old.reset();
    dropGoneViewStates(change.freshIds);
    layOut(change.fresh);
    setTargetsAndReportGeometry(change);
    reindex();
    forgetGoneElements(change.fresh);
    building_ = false;

    HandlerScope scope(*this);
    // The ring follows with the announcement of this rebuild.
    if (focus_.follow(focusOrder, ControlFocus::controls(root_.get()))) emit focusedControlChanged(focus_.control());
    if (!scope.alive()) return;
    updateHover();
    if (!scope.alive()) return;
    scheduleFrames();
    announceChanges();
    for (auto& call : change.calls) {
        call();
        if (!scope.alive()) return;
    }
}

void ViewHost::indexOldTree(TreeChange& change) {
    std::function<void(Element&, bool)> walk = [&](Element& e, bool leaving) {
        leaving = leaving || e.exiting;
        change.oldAll.insert(e.identity, &e);
        if (!leaving) change.oldLive.insert(e.identity);
        for (auto& c : e.children) walk(*c, leaving);
    };
    walk(*change.old, false);
}

// Removed children of surviving parents leave (with their exit transition,
// still drawn) or go at once; ones already leaving carry on.
void ViewHost::keepLeavingChildren(TreeChange& change) {
    for (Element* f : change.fresh) {
        Element* o = change.oldAll.value(f->identity);
        if (!o) continue;
        bool moved = false;
        for (auto& c : o->children) {
            if (!c || change.freshIds.contains(c->identity)) continue;
            if (!c->exiting) {
                collectDisappear(*c, change.calls);
                if (!c->data().transition || !f->transaction) continue;
                c->exiting = true;
                presentation_.set(c->identity, Animated::transition, {0.0}, &*f->transaction);
            }
            c->parent = f;
            f->children.push_back(std::move(c));
            moved = true;
        }
        if (moved) {
            std::stable_sort(f->children.begin(), f->children.end(),
                             [](const auto& a, const auto& b) { return a->slot < b->slot; });
        }
    }
}

// New nodes appear; an inserted one fades (or scales) in.
void ViewHost::startAppearing(TreeChange& change) {
    for (Element* f : change.fresh) {
        if (change.oldLive.contains(f->identity)) continue;
        if (f->data().handlers().onAppear) change.calls.push_back(f->data().handlers().onAppear);
        if (!f->data().transition) continue;
        const bool inserted = f->parent && change.oldLive.contains(f->parent->identity);
        if (inserted && f->transaction) {
            if (!presentation_.has(f->identity, Animated::transition) || !change.oldAll.contains(f->identity))
                presentation_.set(f->identity, Animated::transition, {0.0}, nullptr);
            presentation_.set(f->identity, Animated::transition, {1.0}, &*f->transaction);
        } else {
            presentation_.set(f->identity, Animated::transition, {1.0}, nullptr);
        }
    }
}

// State of views that went is dropped: shown again, they start afresh.
void ViewHost::dropGoneViewStates(const QSet<QString>& freshIds) {
    for (auto it = viewStates_.begin(); it != viewStates_.end();) {
        if (freshIds.contains(it.key())) {
            ++it;
        } else {
            if (it->s_) it->s_->live = false;
            it = viewStates_.erase(it);
        }
    }
}

void ViewHost::layOut(const std::vector<Element*>& fresh) {
    for (Element* f : fresh) f->measured.clear();
    Layout layout(*measurer_);
    // The view sits in the middle of the host, like any window's content.
    const Proposal whole{size_.width(), size_.height()};
    const QPointF origin = aligned(QRectF(QPointF(), size_), layout.measure(*root_, whole), align::center);
    layout.place(*root_, origin, whole);
    if (scrollTarget_.isEmpty()) return;
    Element* target = nullptr;
    for (Element* f : fresh)
        if (!target && f->data().tag == scrollTarget_) target = f;
    Element* view = target ? target->parent : nullptr;
    while (view && view->kind() != NodeKind::scroll) view = view->parent;
    if (!view) return;
    const bool h = view->data().scrollsHorizontally();
    view->scrollOffset += h ? target->frame.left() - view->frame.left() : target->frame.top() - view->frame.top();
    for (Element* f : fresh) f->measured.clear();
    layout.place(*root_, origin, whole);
    scrollTarget_.clear();
}

void ViewHost::setTargetsAndReportGeometry(TreeChange& change) {
    for (Element* f : change.fresh) {
        setTargets(*f);
        if (f->data().handlers().onSizeChange) {
            auto it = sizes_.find(f->identity);
            if (it == sizes_.end() || *it != f->frame.size()) {
                sizes_.insert(f->identity, f->frame.size());
                change.calls.push_back([fn = f->data().handlers().onSizeChange, s = f->frame.size()] { fn(s); });
            }
        }
        if (f->data().handlers().onFrameChange) {
            auto it = frames_.find(f->identity);
            if (it == frames_.end() || *it != f->frame) {
                frames_.insert(f->identity, f->frame);
                change.calls.push_back([fn = f->data().handlers().onFrameChange, r = f->frame] { fn(r); });
            }
        }
    }
}

void ViewHost::setTargets(Element& e) {
    presentation_.set(e, Animated::frame, rectValues(e.frame));
    forEachAnimated(e, [&](Animated property, std::span<const double> target) {
        presentation_.set(e, property, {target.begin(), target.end()});
    });
}

// What is kept by identity goes with its element: bindings, scroll offsets,
// the keyboard, reported sizes and frames.
void ViewHost::forgetGoneElements(const std::vector<Element*>& fresh) {
    for (auto it = bindings_.begin(); it != bindings_.end();) {
        if (index_.contains(it.key().section(QLatin1Char('@'), 0, 0))) ++it; else it = bindings_.erase(it);
    }
    scrollOffsets_.clear();
    for (Element* f : fresh)
        if (f->kind() == NodeKind::scroll && f->scrollOffset > 0) scrollOffsets_.insert(f->identity, f->scrollOffset);
    const auto leaving = [](const Element* e) {
        for (; e; e = e->parent)
            if (e->exiting) return true;
        return false;
    };
    if (editor_.editing() && (!index_.contains(editor_.field()) || leaving(index_.value(editor_.field())))) {
        // The field went (or is fading out with its view): so does the keyboard.
        editor_.focus({});
        emit keyboardFocusWanted(false);
    }
    for (auto it = sizes_.begin(); it != sizes_.end();) {
        if (index_.contains(it.key())) ++it; else it = sizes_.erase(it);
    }
    for (auto it = frames_.begin(); it != frames_.end();) {
        if (index_.contains(it.key())) ++it; else it = frames_.erase(it);
    }
}

void ViewHost::reindex() {
    index_.clear();
    damage_.treeChanged();
    QSet<QString> live;
    if (root_) {
        root_->forEach([&](Element& e) {
            index_.insert(e.identity, &e);
            live.insert(e.identity);
        });
    }
    presentation_.retain(live);
}

} // namespace tw::ui
