#include "ui/view_host.h"

#include "ui/hit_testing.h"
#include "ui/layout.h"
#include "ui/tree_painter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tw::ui {

namespace {
constexpr Seconds frameInterval = 1.0 / 60;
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
QVariant BuildContext::state(const QString& key, const QVariant& fallback) const { return host_.state(key, fallback); }
void BuildContext::setState(const QString& key, const QVariant& value) const { host_.setState(key, value); }
void BuildContext::scrollTo(const QString& tag) const { host_.scrollTo(tag); }

ViewHost::ViewHost(MainQueue& queue, ViewFn view, QSizeF size, std::shared_ptr<TextMeasurer> measurer)
    : queue_(queue), view_(std::move(view)), size_(size),
      measurer_(measurer ? std::move(measurer) : std::make_shared<QtTextMeasurer>()) {}

ViewHost::~ViewHost() { *alive_ = false; }

void ViewHost::setSize(QSizeF size) {
    if (size == size_) return;
    size_ = size;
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

void ViewHost::withAnimation(const Animation& curve, const std::function<void()>& change) {
    transaction_ = curve;
    change();
    rebuild();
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

std::unique_ptr<Element> ViewHost::build(const Node& node, Element* parent, int slot, QColor foreground,
                                         std::optional<Animation> curve) {
    auto e = std::make_unique<Element>();
    const auto& d = node.data();
    e->node = node;
    e->parent = parent;
    e->slot = slot;
    const QString own = d.id.isEmpty() ? QString::number(slot) : QStringLiteral("#") + d.id;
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
    if (node.kind() == NodeKind::textField) e->focused = e->identity == focusedField_;
    if (node.kind() == NodeKind::effect && d.foreground) foreground = *d.foreground;
    e->foreground = foreground;
    for (size_t i = 0; i < d.children.size(); ++i) {
        if (d.children[i].isEmpty()) continue;
        e->children.push_back(build(d.children[i], e.get(), int(i), foreground, curve));
    }
    return e;
}

void ViewHost::rebuild() {
    building_ = true;
    dirty_ = false;
    presentation_.setTime(queue_.clock().monotonic());

    BuildContext context(*this);
    Node tree = view_ ? view_(context) : Node();
    if (tree.isEmpty()) tree = zstack({});

    std::unique_ptr<Element> old = std::move(root_);
    QHash<QString, Element*> oldAll;
    QSet<QString> oldLive;
    if (old) {
        std::function<void(Element&, bool)> walk = [&](Element& e, bool leaving) {
            leaving = leaving || e.exiting;
            oldAll.insert(e.identity, &e);
            if (!leaving) oldLive.insert(e.identity);
            for (auto& c : e.children) walk(*c, leaving);
        };
        walk(*old, false);
    }

    root_ = build(tree, nullptr, 0, Qt::white, transaction_);
    transaction_.reset();

    std::vector<Element*> fresh;
    QSet<QString> freshIds;
    preorder(*root_, [&](Element& e) {
        fresh.push_back(&e);
        freshIds.insert(e.identity);
    });

    std::vector<std::function<void()>> calls;
    // Removed children of surviving parents leave (with their exit
    // transition, still drawn) or go at once; ones already leaving carry on.
    for (Element* f : fresh) {
        Element* o = oldAll.value(f->identity);
        if (!o) continue;
        bool moved = false;
        for (auto& c : o->children) {
            if (!c || freshIds.contains(c->identity)) continue;
            if (!c->exiting) {
                collectDisappear(*c, calls);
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
    // New nodes appear; an inserted one fades (or scales) in.
    for (Element* f : fresh) {
        if (oldLive.contains(f->identity)) continue;
        if (f->data().onAppear) calls.push_back(f->data().onAppear);
        if (!f->data().transition) continue;
        const bool inserted = f->parent && oldLive.contains(f->parent->identity);
        if (inserted && f->transaction) {
            if (!presentation_.has(f->identity, transitionKey) || !oldAll.contains(f->identity))
                presentation_.set(f->identity, transitionKey, {0.0}, nullptr);
            presentation_.set(f->identity, transitionKey, {1.0}, &*f->transaction);
        } else {
            presentation_.set(f->identity, transitionKey, {1.0}, nullptr);
        }
    }
    old.reset();

    for (Element* f : fresh) f->measured.clear();
    Layout layout(*measurer_);
    // The view sits in the middle of the host, like any window's content.
    const Proposal whole{size_.width(), size_.height()};
    const QPointF origin = aligned(QRectF(QPointF(), size_), layout.measure(*root_, whole), align::center);
    layout.place(*root_, origin, whole);
    if (!scrollTarget_.isEmpty()) {
        Element* target = nullptr;
        for (Element* f : fresh)
            if (!target && f->data().tag == scrollTarget_) target = f;
        Element* view = target ? target->parent : nullptr;
        while (view && view->kind() != NodeKind::scroll) view = view->parent;
        if (view) {
            const bool h = view->data().scrollsHorizontally;
            view->scrollOffset += h ? target->frame.left() - view->frame.left() : target->frame.top() - view->frame.top();
            for (Element* f : fresh) f->measured.clear();
            layout.place(*root_, origin, whole);
            scrollTarget_.clear();
        }
    }
    for (Element* f : fresh) {
        setTargets(*f);
        if (f->data().onSizeChange) {
            auto it = sizes_.find(f->identity);
            if (it == sizes_.end() || *it != f->frame.size()) {
                sizes_.insert(f->identity, f->frame.size());
                calls.push_back([fn = f->data().onSizeChange, s = f->frame.size()] { fn(s); });
            }
        }
        if (f->data().onFrameChange) {
            auto it = frames_.find(f->identity);
            if (it == frames_.end() || *it != f->frame) {
                frames_.insert(f->identity, f->frame);
                calls.push_back([fn = f->data().onFrameChange, r = f->frame] { fn(r); });
            }
        }
    }
    reindex();
    for (auto it = bindings_.begin(); it != bindings_.end();) {
        if (index_.contains(it.key().section(QLatin1Char('@'), 0, 0))) ++it; else it = bindings_.erase(it);
    }
    scrollOffsets_.clear();
    for (Element* f : fresh)
        if (f->kind() == NodeKind::scroll && f->scrollOffset > 0) scrollOffsets_.insert(f->identity, f->scrollOffset);
    if (!index_.contains(focusedField_)) focusedField_.clear();
    for (auto it = sizes_.begin(); it != sizes_.end();) {
        if (index_.contains(it.key())) ++it; else it = sizes_.erase(it);
    }
    for (auto it = frames_.begin(); it != frames_.end();) {
        if (index_.contains(it.key())) ++it; else it = frames_.erase(it);
    }
    building_ = false;

    updateHover();
    scheduleFrames();
    emit needsDisplay();
    for (auto& call : calls) call();
}

void ViewHost::setTargets(Element& e) {
    const auto& d = e.data();
    presentation_.set(e, QStringLiteral("frame"), rectValues(e.frame));
    switch (e.kind()) {
    case NodeKind::effect:
        presentation_.set(e, QStringLiteral("opacity"), {d.opacity});
        presentation_.set(e, QStringLiteral("scale"), {d.scale});
        presentation_.set(e, QStringLiteral("offset"), {d.offset.x(), d.offset.y()});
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
    presentation_.setTime(queue_.clock().monotonic());
    dropFinishedExits();
    updateHover();
    emit needsDisplay();
    scheduleFrames();
}

void ViewHost::scheduleFrames() {
    bool perFrame = false;
    double period = 0;
    for (Element* e : index_) {
        const auto& t = e->data().timeline;
        if (!t || e->exiting) continue;
        if (*t <= 0) perFrame = true; else period = period > 0 ? std::min(period, *t) : *t;
    }
    bool exiting = false;
    for (Element* e : index_) exiting = exiting || e->exiting;
    if (perFrame || exiting || presentation_.isMoving()) {
        if (!frame_.isPending()) frame_ = queue_.after(frameInterval, [this] { onFrame(); });
    } else {
        frame_.cancel();
    }
    if (period > 0) {
        // Due at the start of the next period of wall time (the next minute).
        double delay = period - std::fmod(queue_.clock().now(), period);
        if (delay < 1e-3) delay += period;
        timeline_ = queue_.after(delay, [this] { rebuild(); });
    } else {
        timeline_.cancel();
    }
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
    for (const QString& id : before)
        if (!now.contains(id))
            if (Element* e = find(id)) e->data().onHover(false);
    for (const QString& id : now)
        if (!before.contains(id))
            if (Element* e = find(id)) e->data().onHover(true);
}

void ViewHost::render(QPainter& painter) {
    flush();
    if (!root_) return;
    presentation_.setTime(queue_.clock().monotonic());
    TreePainter(presentation_).paint(painter, *root_);
}

QImage ViewHost::renderImage(double devicePixelRatio) {
    QImage img((size_ * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(devicePixelRatio);
    img.fill(Qt::transparent);
    QPainter p(&img);
    render(p);
    return img;
}

} // namespace tw::ui
