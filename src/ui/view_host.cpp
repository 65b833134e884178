#include "ui/view_host.h"

#include "platform/freed_memory.h"
#include "ui/hit_testing.h"
#include "ui/layout.h"
#include "ui/tree_painter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tw::ui {

namespace {
constexpr Seconds frameInterval = 1.0 / 60;
// How long a paint's scratch images are kept for the next one.
constexpr Seconds frameCacheQuiet = 1.0;
const QString transitionKey = QStringLiteral("transition");

template <typename Fn> void preorder(Element& e, Fn&& fn) {
    fn(e);
    for (auto& c : e.children)
        if (c) preorder(*c, fn);
}

void collectDisappear(Element& e, std::vector<std::function<void()>>& calls) {
    if (e.exiting) return; // told already when it began to leave
    preorder(e, [&](Element& x) {
        if (x.data().onDisappear) calls.push_back(x.data().onDisappear);
    });
}
} // namespace

Seconds BuildContext::now() const { return host_.queue().clock().now(); }
Seconds BuildContext::monotonic() const { return host_.queue().clock().monotonic(); }
double BuildContext::devicePixelRatio() const { return host_.devicePixelRatio(); }
QVariant BuildContext::state(const QString& key, const QVariant& fallback) const { return host_.state(key, fallback); }
void BuildContext::setState(const QString& key, const QVariant& value) const { host_.setState(key, value); }
void BuildContext::scrollTo(const QString& tag) const { host_.scrollTo(tag); }

ViewHost::ViewHost(MainQueue& queue, ViewFn view, QSizeF size, std::shared_ptr<TextMeasurer> measurer)
    : queue_(queue), view_(std::move(view)), size_(size),
      measurer_(measurer ? std::move(measurer) : QtTextMeasurer::shared()) {}

ViewHost::~ViewHost() { *alive_ = false; }

void ViewHost::setSize(QSizeF size) {
    if (size == size_) return;
    size_ = size;
    setNeedsRebuild();
}

void ViewHost::setDevicePixelRatio(double ratio) {
    if (!(ratio > 0) || ratio == devicePixelRatio_) return;
    devicePixelRatio_ = ratio;
    setNeedsRebuild();
}

void ViewHost::setNeedsRebuild() {
    dirty_ = true;
    if (posted_) return;
    posted_ = true;
    queue_.post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        posted_ = false;
        flush();
    });
}

void ViewHost::flush() {
    if (dirty_ && !building_) rebuild();
}

ViewHost::HandlerScope::HandlerScope(ViewHost& host) : host_(host), alive_(host.alive_) { ++host.handling_; }

ViewHost::HandlerScope::~HandlerScope() {
    if (alive_.expired()) return;
    if (--host_.handling_ == 0 && host_.dirty_ && !host_.building_) host_.rebuild();
}

void ViewHost::withAnimation(const Animation& curve, const std::function<void()>& change) {
    transaction_ = curve;
    {
        HandlerScope scope(*this);
        change();
        if (!scope.alive()) return;
        dirty_ = true;
    }
}

void ViewHost::animateNextRebuild(const Animation& curve) {
    transaction_ = curve;
    setNeedsRebuild();
}

void ViewHost::scrollTo(const QString& tag) {
    scrollTarget_ = tag;
    setNeedsRebuild();
}

void ViewHost::setState(const QString& key, const QVariant& value) {
    state_.insert(key, value);
    setNeedsRebuild();
}

struct ViewState::Storage {
    QHash<QString, QVariant> values;
    ViewHost* host = nullptr;
    std::weak_ptr<bool> hostAlive;
    bool live = true;
};

QVariant ViewState::value(const QString& key, const QVariant& fallback) const {
    return s_ ? s_->values.value(key, fallback) : fallback;
}

void ViewState::set(const QString& key, const QVariant& value) const {
    if (!s_ || !s_->live) return;
    auto it = s_->values.find(key);
    if (it != s_->values.end() && *it == value) return;
    s_->values.insert(key, value);
    if (ViewHost* h = host()) h->setNeedsRebuild();
}

void ViewState::set(const QString& key, const QVariant& value, const Animation& curve) const {
    if (!s_ || !s_->live || s_->values.value(key) == value) return;
    if (ViewHost* h = host()) h->animateNextRebuild(curve);
    set(key, value);
}

bool ViewState::isLive() const { return s_ && s_->live && !s_->hostAlive.expired(); }

ViewHost* ViewState::host() const { return isLive() ? s_->host : nullptr; }

std::unique_ptr<Element> ViewHost::build(const Node& node, Element* parent, int slot, QColor foreground,
                                         std::optional<Animation> curve) {
    auto e = std::make_unique<Element>();
    e->node = node;
    const auto& d = node.data();
    e->parent = parent;
    e->slot = slot;
    // A positional child is known by its slot and its kind, so a different
    // kind of view in the same slot is a removal and an insertion.
    const QString own = d.id.isEmpty() ? QString::number(slot) + QLatin1Char(char('a' + int(d.kind)))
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
    if (node.kind() == NodeKind::textField) {
        if (focusedField_.isEmpty() && !focusTag_.isEmpty() && d.tag == focusTag_) {
            focusedField_ = e->identity;
            edit_ = {int(d.text.size()), int(d.text.size()), {}};
            focusTag_.clear();
        }
        e->focused = e->identity == focusedField_;
        if (e->focused) {
            const int n = int(d.text.size());
            edit_.caret = std::clamp(edit_.caret, 0, n);
            edit_.anchor = std::clamp(edit_.anchor, 0, n);
            e->caret = edit_.caret;
            e->anchor = edit_.anchor;
            e->preedit = edit_.preedit;
        }
    }
    if (node.kind() == NodeKind::effect && d.foreground) foreground = *d.foreground;
    e->foreground = foreground;
    if (node.kind() == NodeKind::deferred) {
        ViewState& state = viewStates_[e->identity];
        if (!state.s_) {
            state.s_ = std::make_shared<ViewState::Storage>();
            state.s_->host = this;
            state.s_->hostAlive = alive_;
        }
        Node content = d.body ? d.body(state, queue_.clock().now()) : Node();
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
    if (!focusedControl_.isEmpty())
        for (const Element* e : focusableControls()) focusOrder << e->identity;
    change.old = std::move(root_);
    if (change.old) indexOldTree(change);

    root_ = build(tree, nullptr, 0, Qt::white, timelinesOnly ? std::nullopt : transaction_);
    if (!timelinesOnly) transaction_.reset();
    preorder(*root_, [&](Element& e) {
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
    followFocusAcross(focusOrder);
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
                presentation_.set(c->identity, transitionKey, {0.0}, &*f->transaction);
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
        if (f->data().onAppear) change.calls.push_back(f->data().onAppear);
        if (!f->data().transition) continue;
        const bool inserted = f->parent && change.oldLive.contains(f->parent->identity);
        if (inserted && f->transaction) {
            if (!presentation_.has(f->identity, transitionKey) || !change.oldAll.contains(f->identity))
                presentation_.set(f->identity, transitionKey, {0.0}, nullptr);
            presentation_.set(f->identity, transitionKey, {1.0}, &*f->transaction);
        } else {
            presentation_.set(f->identity, transitionKey, {1.0}, nullptr);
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
    const bool h = view->data().scrollsHorizontally;
    view->scrollOffset += h ? target->frame.left() - view->frame.left() : target->frame.top() - view->frame.top();
    for (Element* f : fresh) f->measured.clear();
    layout.place(*root_, origin, whole);
    scrollTarget_.clear();
}

void ViewHost::setTargetsAndReportGeometry(TreeChange& change) {
    for (Element* f : change.fresh) {
        setTargets(*f);
        if (f->data().onSizeChange) {
            auto it = sizes_.find(f->identity);
            if (it == sizes_.end() || *it != f->frame.size()) {
                sizes_.insert(f->identity, f->frame.size());
                change.calls.push_back([fn = f->data().onSizeChange, s = f->frame.size()] { fn(s); });
            }
        }
        if (f->data().onFrameChange) {
            auto it = frames_.find(f->identity);
            if (it == frames_.end() || *it != f->frame) {
                frames_.insert(f->identity, f->frame);
                change.calls.push_back([fn = f->data().onFrameChange, r = f->frame] { fn(r); });
            }
        }
    }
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
    if (!focusedField_.isEmpty() && (!index_.contains(focusedField_) || leaving(index_.value(focusedField_)))) {
        // The field went (or is fading out with its view): so does the keyboard.
        focusedField_.clear();
        edit_ = {};
        emit keyboardFocusWanted(false);
    }
    for (auto it = sizes_.begin(); it != sizes_.end();) {
        if (index_.contains(it.key())) ++it; else it = sizes_.erase(it);
    }
    for (auto it = frames_.begin(); it != frames_.end();) {
        if (index_.contains(it.key())) ++it; else it = frames_.erase(it);
    }
}

namespace {

size_t mix(size_t seed, size_t v) { return seed ^ (v + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2)); }
size_t hashDouble(double v) { return qHash(v); }
size_t hashColor(const QColor& c) { return c.isValid() ? size_t(c.rgba64()) : 1; }
size_t hashValues(size_t seed, const std::vector<double>& v) {
    for (double x : v) seed = mix(seed, hashDouble(x));
    return seed;
}

// A digest of what an element draws by itself (its children have their own),
// with the values presented now where they animate.
size_t digest(const Element& e, const Presentation& p) {
    const auto& d = e.data();
    size_t h = mix(qHash(e.identity), size_t(d.kind));
    h = mix(h, hashColor(e.foreground));
    h = mix(h, e.exiting);
    switch (e.kind()) {
    case NodeKind::text:
        h = mix(h, qHash(e.shownText));
        for (const QString& l : e.lines) h = mix(h, qHash(l));
        h = mix(h, hashDouble(d.textStyle.size));
        h = mix(h, size_t(d.textStyle.weight) * 4 + d.textStyle.monospacedDigits + 2 * d.textStyle.strikeOut);
        h = mix(h, d.color ? hashColor(*d.color) : 0);
        break;
    case NodeKind::textField:
        h = mix(h, qHash(d.text));
        h = mix(h, qHash(d.placeholder));
        h = mix(h, hashDouble(d.textStyle.size));
        h = mix(h, d.color ? hashColor(*d.color) : 0);
        h = mix(h, size_t(e.focused) + size_t(e.caret) * 3 + size_t(e.anchor) * 7919);
        h = mix(h, qHash(e.preedit));
        break;
    case NodeKind::symbol:
        h = mix(h, qHash(d.symbolName));
        h = mix(h, d.color ? hashColor(*d.color) : 0);
        break;
    case NodeKind::image:
        h = mix(h, size_t(d.image.cacheKey()));
        h = mix(h, d.imageFills);
        break;
    case NodeKind::color:
        h = mix(h, d.color ? hashColor(*d.color) : 0);
        break;
    case NodeKind::shape:
        h = hashValues(h, d.shape.params);
        h = mix(h, size_t(d.shape.fillRule));
        if (d.fill) {
            h = mix(h, hashColor(d.fill->color));
            for (const auto& s : d.fill->stops) h = mix(mix(h, hashDouble(s.at)), hashColor(s.color));
            h = mix(mix(h, qHash(d.fill->start.x())), qHash(d.fill->end.y() + d.fill->end.x() * 3));
        }
        if (d.stroke) {
            h = mix(h, hashColor(d.stroke->color));
            h = mix(h, hashDouble(d.stroke->width));
            h = hashValues(h, d.stroke->dashes);
            h = mix(h, hashDouble(d.stroke->dashOffset));
            h = mix(h, size_t(d.stroke->cap) * 31 + size_t(d.stroke->join));
        }
        h = mix(mix(h, hashDouble(d.trimFrom)), hashDouble(d.trimTo));
        break;
    case NodeKind::customPaint:
        // Without a key nobody can say whether it draws the same.
        if (!d.paintKey.isValid()) return 0;
        h = mix(h, qHash(d.paintKey.toString()) ^ size_t(d.paintKey.typeId()));
        h = hashValues(h, d.paintValues);
        break;
    case NodeKind::effect:
        h = mix(h, hashDouble(d.opacity));
        h = mix(h, hashDouble(d.scale));
        h = mix(h, hashDouble(d.rotation));
        h = mix(mix(h, hashDouble(d.offset.x())), hashDouble(d.offset.y()));
        if (d.clip) h = hashValues(mix(h, 17), d.clip->params);
        if (d.shadow) h = mix(mix(h, hashColor(d.shadow->color)), hashDouble(d.shadow->radius));
        break;
    default:
        break;
    }
    if (d.transition) h = mix(h, 23);
    h = mix(h, hashDouble(p.opacity(e)));
    switch (e.kind()) {
    case NodeKind::effect:
        h = mix(h, hashDouble(p.scalar(e.identity, QStringLiteral("rotation"), d.rotation)));
        if (d.clip) h = hashValues(h, p.value(e.identity, QStringLiteral("clip"), d.clip->params));
        if (d.shadow) h = mix(h, hashColor(p.color(e, QStringLiteral("shadow"), d.shadow->color)));
        break;
    case NodeKind::color:
    case NodeKind::text:
    case NodeKind::textField:
    case NodeKind::symbol:
        h = mix(h, hashColor(p.color(e, QStringLiteral("fill"), d.color.value_or(e.foreground))));
        break;
    case NodeKind::shape:
        if (d.fill && d.fill->stops.empty()) h = mix(h, hashColor(p.color(e, QStringLiteral("fill"), d.fill->color)));
        if (d.stroke) h = mix(h, hashColor(p.color(e, QStringLiteral("stroke"), d.stroke->color)));
        if (!d.shape.params.empty()) h = hashValues(h, p.value(e.identity, QStringLiteral("shape"), d.shape.params));
        h = hashValues(h, p.value(e.identity, QStringLiteral("trim"), {d.trimFrom, d.trimTo}));
        break;
    case NodeKind::customPaint:
        if (!d.paintValues.empty()) h = hashValues(h, p.value(e.identity, QStringLiteral("paint"), d.paintValues));
        break;
    default:
        break;
    }
    return h == 0 ? 1 : h;
}

// Whether `identity` is the element `ancestor` or lies below it.
bool isWithin(const QString& identity, const QString& ancestor) {
    if (!identity.startsWith(ancestor)) return false;
    return identity.size() == ancestor.size() || identity.at(ancestor.size()) == QLatin1Char('/');
}

} // namespace

// A shadow follows the outline of what casts it, so a change under one
// repaints everything, unless it lies on an opaque fill of that group which
// itself stays as it was drawn: there the outline is the fill's, whatever is
// drawn over it.
std::vector<ViewHost::ShadowCaster> ViewHost::shadowCasters(const Transforms* transforms) const {
    std::vector<ShadowCaster> casters;
    for (Element* e : index_) {
        if (e->exiting || e->kind() != NodeKind::effect || !e->data().shadow) continue;
        if (presentation_.color(*e, QStringLiteral("shadow"), e->data().shadow->color).alpha() == 0) continue;
        ShadowCaster c{e->identity, e, {}};
        std::function<void(const Element&, double)> walk = [&](const Element& x, double opacity) {
            if (x.exiting) return;
            opacity *= presentation_.opacity(x);
            if (x.kind() == NodeKind::color && opacity >= 0.999 &&
                presentation_.color(x, QStringLiteral("fill"), x.data().color.value_or(x.foreground)).alpha() == 255) {
                const auto drawn = drawn_.constFind(x.identity);
                const size_t sig = digest(x, presentation_);
                if (sig != 0 && drawn != drawn_.constEnd() && drawn->first == sig &&
                    drawn->second == drawnArea(x, transforms))
                    c.backdrops.push_back(transformOf(x, transforms).mapRect(presentation_.frame(x)));
            }
            for (const auto& child : x.children) walk(*child, opacity);
        };
        for (const auto& child : e->children) walk(*child, 1);
        casters.push_back(std::move(c));
    }
    return casters;
}

bool ViewHost::movesAShadow(const std::vector<ShadowCaster>& casters, const QString& identity, const Element* e,
                            const QRectF& where, const QRectF& before, const Transforms* transforms) {
    bool moves = false;
    for (const ShadowCaster& c : casters) {
        if (!isWithin(identity, c.identity)) continue;
        // Nothing shows outside a clip between the change and the caster, so
        // only what falls inside it can change the outline.
        std::optional<QRectF> clip;
        for (const Element* x = e ? e->parent : nullptr; x && x != c.element; x = x->parent) {
            const bool clips = (x->kind() == NodeKind::effect && x->data().clip) || x->kind() == NodeKind::scroll;
            if (!clips) continue;
            const QRectF r = transformOf(*x, transforms).mapRect(presentation_.frame(*x));
            clip = clip ? *clip & r : r;
        }
        const auto covered = [&](QRectF r) {
            if (clip) r &= *clip;
            if (r.isEmpty()) return true;
            for (const QRectF& b : c.backdrops)
                if (b.contains(r)) return true;
            return false;
        };
        if (!covered(where) || !covered(before)) {
            currentShadows_.remove(c.identity);
            moves = true;
        }
    }
    return moves;
}

ViewHost::Transforms ViewHost::presentedTransforms() const {
    Transforms out;
    out.reserve(index_.size());
    std::function<void(const Element&, const QTransform&)> walk = [&](const Element& e, const QTransform& above) {
        const QTransform t = presentation_.transform(e) * above;
        out.insert(&e, t);
        for (const auto& c : e.children) walk(*c, t);
    };
    if (root_) walk(*root_, QTransform());
    return out;
}

QTransform ViewHost::transformOf(const Element& e, const Transforms* transforms) const {
    if (transforms) {
        if (auto it = transforms->constFind(&e); it != transforms->constEnd()) return *it;
    }
    return presentation_.accumulated(e);
}

QRectF ViewHost::drawnArea(const Element& e, const Transforms* transforms) const {
    const QRectF r = transformOf(e, transforms).mapRect(presentation_.frame(e));
    // A stroke or antialiasing reaches a little beyond the frame.
    const double reach = e.data().stroke ? e.data().stroke->width + 2 : 2;
    return r.adjusted(-reach, -reach, reach, reach);
}

void ViewHost::announceChanges() {
    // What each element draws now, against what it drew last time.
    QHash<QString, std::pair<size_t, QRectF>> now;
    now.reserve(index_.size());
    QRectF damage;
    bool whole = fullDamage_ || drawn_.isEmpty();
    fullDamage_ = false;
    // Everything is painted again, and nothing is known of what changed.
    if (whole) currentShadows_.clear();

    // Every element's place on the view, worked out once from the root down.
    const Transforms transforms = presentedTransforms();
    const std::vector<ShadowCaster> casters = shadowCasters(&transforms);
    const auto shadows = [&](const QString& identity, const Element* e, const QRectF& where, const QRectF& before) {
        return movesAShadow(casters, identity, e, where, before, &transforms);
    };

    for (Element* e : index_) {
        const size_t sig = digest(*e, presentation_);
        const QRectF where = drawnArea(*e, &transforms);
        now.insert(e->identity, {sig, where});
        auto old = drawn_.constFind(e->identity);
        const bool same = sig != 0 && old != drawn_.constEnd() && old->first == sig && old->second == where;
        if (same || whole) continue;
        const QRectF before = old != drawn_.constEnd() ? old->second : QRectF();
        if (shadows(e->identity, e, where, before)) whole = true;
        damage |= where;
        damage |= before;
    }
    if (!whole) {
        for (auto it = drawn_.constBegin(); it != drawn_.constEnd() && !whole; ++it) {
            if (now.contains(it.key())) continue;
            if (shadows(it.key(), nullptr, it->second, {})) whole = true;
            damage |= it->second;
        }
    }
    // The focus ring follows its control and the keyboard.
    if (const QRectF ring = focusRingArea(&transforms); ring != ringDrawn_) {
        damage |= ring;
        damage |= ringDrawn_;
        ringDrawn_ = ring;
    }
    // Not every change was looked at: no shade is known to hold.
    if (whole) currentShadows_.clear();
    drawn_ = std::move(now);
    casters_.reset();
    presentedMotion_ = inMotion();
    // What each part of the tree covers, for paints of a part of the view.
    if (root_) {
        std::function<QRectF(Element&)> cover = [&](Element& e) {
            QRectF r = drawn_.value(e.identity).second;
            for (auto& c : e.children) r |= cover(*c);
            if (const auto& s = e.data().shadow; s && e.kind() == NodeKind::effect) {
                // A shade reaches past what casts it.
                const double spread = s->radius * 1.5 + 2;
                r |= r.translated(s->offset).adjusted(-spread, -spread, spread, spread);
            }
            e.paintBounds = r;
            return r;
        };
        cover(*root_);
    }
    if (whole) {
        emit needsDisplay();
    } else if (!damage.isEmpty()) {
        emit needsDisplayIn(damage);
    }
    emit presented();
}

void ViewHost::setTargets(Element& e) {
    const auto& d = e.data();
    presentation_.set(e, QStringLiteral("frame"), rectValues(e.frame));
    switch (e.kind()) {
    case NodeKind::effect:
        presentation_.set(e, QStringLiteral("opacity"), {d.opacity});
        presentation_.set(e, QStringLiteral("scale"), {d.scale});
        presentation_.set(e, QStringLiteral("offset"), {d.offset.x(), d.offset.y()});
        presentation_.set(e, QStringLiteral("rotation"), {d.rotation});
        if (d.clip) presentation_.set(e, QStringLiteral("clip"), d.clip->params);
        if (d.shadow) presentation_.set(e, QStringLiteral("shadow"), colorValues(d.shadow->color));
        break;
    case NodeKind::color:
    case NodeKind::text:
    case NodeKind::textField:
    case NodeKind::symbol:
        presentation_.set(e, QStringLiteral("fill"), colorValues(d.color.value_or(e.foreground)));
        break;
    case NodeKind::shape:
        if (d.fill && d.fill->stops.empty()) presentation_.set(e, QStringLiteral("fill"), colorValues(d.fill->color));
        if (d.stroke) presentation_.set(e, QStringLiteral("stroke"), colorValues(d.stroke->color));
        if (!d.shape.params.empty()) presentation_.set(e, QStringLiteral("shape"), d.shape.params);
        presentation_.set(e, QStringLiteral("trim"), {d.trimFrom, d.trimTo});
        break;
    case NodeKind::customPaint:
        if (!d.paintValues.empty()) presentation_.set(e, QStringLiteral("paint"), d.paintValues);
        break;
    default:
        break;
    }
}

void ViewHost::reindex() {
    index_.clear();
    casters_.reset();
    QSet<QString> live;
    if (root_) {
        preorder(*root_, [&](Element& e) {
            index_.insert(e.identity, &e);
            live.insert(e.identity);
        });
    }
    presentation_.retain(live);
}

Element* ViewHost::root() {
    flush();
    return root_.get();
}

Element* ViewHost::find(const QString& identity) { return index_.value(identity); }

void ViewHost::finishAnimations() {
    flush();
    presentation_.finishAll();
    dropFinishedExits();
    fullDamage_ = true;
    HandlerScope scope(*this);
    updateHover();
    if (!scope.alive()) return;
    announceChanges();
    scheduleFrames();
}

void ViewHost::dropFinishedExits() {
    if (!root_) return;
    bool dropped = false;
    preorder(*root_, [&](Element& e) {
        auto& kids = e.children;
        const auto gone = [&](const std::unique_ptr<Element>& c) {
            return c->exiting && !presentation_.isMoving(c->identity, transitionKey) &&
                   presentation_.value(c->identity, transitionKey, {0.0})[0] <= 0.001;
        };
        const auto before = kids.size();
        kids.erase(std::remove_if(kids.begin(), kids.end(), gone), kids.end());
        dropped = dropped || kids.size() != before;
    });
    if (dropped) reindex();
}

void ViewHost::onFrame() {
    frameStarted_ = queue_.clock().monotonic();
    presentation_.setTime(frameStarted_);
    dropFinishedExits();
    if (perFrameTimelines_) {
        // Rebuilding the timelines announces and schedules by itself.
        rebuildTimelines();
        return;
    }
    // A frame that finds the motion over still has its last step to show
    // when what was presented last was in motion (also when this is the
    // first frame since the change, come late).
    if (!inMotion() && !presentedMotion_) {
        // Only custom paints that draw from the time: their areas, nothing
        // moved, so neither hover nor what was presented changes.
        repaint(perFramePaints_);
        scheduleFrames();
        return;
    }
    auto alive = std::weak_ptr<bool>(alive_);
    updateHover();
    if (alive.expired()) return;
    // Something moves: what it covered and covers now (the digests hold the
    // values presented now), and the custom paints that draw from the time.
    announceChanges();
    repaint(perFramePaints_);
    scheduleFrames();
}

bool ViewHost::inMotion() const {
    for (Element* e : index_)
        if (e->exiting) return true;
    return presentation_.isMoving();
}

void ViewHost::repaint(const QStringList& paints) {
    QRectF damage;
    for (const QString& id : paints) {
        Element* e = index_.value(id);
        if (!e) continue;
        const QRectF where = drawnArea(*e);
        // Nothing else changed since the last announcement: its casters hold.
        if (!casters_) casters_ = shadowCasters();
        if (movesAShadow(*casters_, id, e, where, where)) {
            emit needsDisplay();
            return;
        }
        damage |= where;
    }
    if (!damage.isEmpty()) emit needsDisplayIn(damage);
}

void ViewHost::repaintTimelines() {
    presentation_.setTime(queue_.clock().monotonic());
    // With a rebuild due, a paint now would draw the tree it replaces: the
    // tick waits for the turn that rebuilds.
    timelineRepaint_ = !dirty_ && !building_ && handling_ == 0;
    repaint(periodicPaints_);
    timelineRepaint_ = false;
}

void ViewHost::scheduleRepaints() {
    if (periodicPaints_.isEmpty() || repaintPeriod_ <= 0) {
        repaint_.cancel();
        return;
    }
    // One repeating timer for as long as the same paints draw from the time.
    repaint_ = queue_.every(repaintPeriod_, [this] { repaintTimelines(); });
}

void ViewHost::scheduleFrames() {
    bool perFrame = false, exiting = false;
    double period = 0, subtreePeriod = 0, paintPeriod = 0;
    auto shortest = [](double current, double p) { return current > 0 ? std::min(current, p) : p; };
    perFrameTimelines_ = false;
    QStringList perFramePaints, periodicPaints;
    for (Element* e : index_) {
        exiting = exiting || e->exiting;
        if (e->exiting) continue;
        const auto& d = e->data();
        if (d.timeline) {
            if (*d.timeline <= 0) {
                perFrame = true;
                if (e->kind() == NodeKind::customPaint) perFramePaints << e->identity;
            } else if (e->kind() == NodeKind::customPaint) {
                // It draws from the time it is given: a repaint is enough.
                paintPeriod = shortest(paintPeriod, *d.timeline);
                periodicPaints << e->identity;
            } else {
                period = shortest(period, *d.timeline);
            }
        }
        if (d.schedule) {
            if (d.schedule->period <= 0) perFrameTimelines_ = true;
            else subtreePeriod = shortest(subtreePeriod, d.schedule->period);
        }
    }
    if (perFrame || perFrameTimelines_ || exiting || presentation_.isMoving()) {
        if (!frame_.isPending()) {
            // Frames keep to their beat: the next is due a frame after this
            // one began, not after the work it did.
            const Seconds since = queue_.clock().monotonic() - frameStarted_;
            const Seconds delay = since >= 0 && since < frameInterval ? frameInterval - since : frameInterval;
            frame_ = queue_.after(delay, [this] { onFrame(); });
        }
    } else {
        frame_.cancel();
    }
    // Due at the start of the next period of wall time (the next minute).
    auto delayFor = [this](double p) {
        double delay = p - std::fmod(queue_.clock().now(), p);
        return delay < 1e-3 ? delay + p : delay;
    };
    if (period > 0) timeline_ = queue_.after(delayFor(period), [this] { rebuild(); });
    else timeline_.cancel();
    perFramePaints_ = std::move(perFramePaints);
    const bool repaintsChanged = periodicPaints != periodicPaints_ || paintPeriod != repaintPeriod_;
    periodicPaints_ = std::move(periodicPaints);
    repaintPeriod_ = paintPeriod;
    if (repaintsChanged || !repaint_.isPending()) scheduleRepaints();
    if (subtreePeriod > 0) subtreeTimer_ = queue_.after(delayFor(subtreePeriod), [this] { rebuildTimelines(); });
    else subtreeTimer_.cancel();
}

std::vector<Element*> ViewHost::hitPathAt(QPointF point) {
    flush();
    if (!root_) return {};
    presentation_.setTime(queue_.clock().monotonic());
    return hitPath(*root_, presentation_, point);
}

void ViewHost::updateHover() {
    QStringList now;
    if (pointerInside_ && root_) {
        for (Element* e : hitPath(*root_, presentation_, pointer_))
            if (e->data().onHover) now << e->identity;
    }
    const QStringList before = hovered_;
    hovered_ = now;
    // Handlers are collected first and called on node handles of their own,
    // so one that changes the tree frees nothing still in use.
    std::vector<std::pair<Node, bool>> calls;
    for (const QString& id : before)
        if (!now.contains(id))
            if (Element* e = find(id)) calls.emplace_back(e->node, false);
    for (const QString& id : now)
        if (!before.contains(id))
            if (Element* e = find(id)) calls.emplace_back(e->node, true);
    if (calls.empty()) return;
    HandlerScope scope(*this);
    for (const auto& [node, inside] : calls) {
        node.data().onHover(inside);
        if (!scope.alive()) return;
    }
}

void ViewHost::render(QPainter& painter, const QRectF& area) {
    if (!root_) return;
    presentation_.setTime(queue_.clock().monotonic());
    QSet<QString> cast;
    // Between frames nothing moves: the bounds taken at the last look hold.
    TreePainter(presentation_, {this, &currentShadows_, &cast, !frame_.isPending() && !dirty_}).paint(painter, *root_, area);
    currentShadows_ |= cast;
    if (showsFocusRing() && (area.isEmpty() || area.intersects(ringDrawn_))) {
        painter.save();
        if (!area.isEmpty()) painter.setClipRect(area, Qt::IntersectClip);
        paintFocusRing(painter);
        painter.restore();
    }
    lastRender_ = queue_.clock().monotonic();
    // A paint that left no scratch images (a spectrum's tick) needs no timer
    // to give them back.
    if (!cacheRelease_.isPending() && TreePainter::frameCacheBytes() > 0)
        cacheRelease_ = queue_.after(frameCacheQuiet, [this] { releaseCachesWhenQuiet(); });
}

void ViewHost::releaseCachesWhenQuiet() {
    const Seconds quiet = queue_.clock().monotonic() - lastRender_;
    if (quiet < frameCacheQuiet - 1e-3) {
        cacheRelease_ = queue_.after(frameCacheQuiet - quiet, [this] { releaseCachesWhenQuiet(); });
        return;
    }
    // Frames have stopped: their scratch images go back to the system.
    if (TreePainter::releaseFrameCaches() > 0) returnFreedMemory();
}

QImage ViewHost::renderImage(double devicePixelRatio) {
    flush();
    QImage img((size_ * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(devicePixelRatio);
    img.fill(Qt::transparent);
    QPainter p(&img);
    render(p);
    return img;
}

} // namespace tw::ui
