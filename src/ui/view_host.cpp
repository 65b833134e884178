/*
 * Keeps a view's built tree, gathers the requests to rebuild it, and draws and hit-tests it. A new
 * size, state value or scroll target marks the tree dirty and posts one flush to the main queue.
 * root(), hitPathAt() and renderImage() flush at once, while render() and find() use the tree as
 * last built. Calls into view code run inside a HandlerScope, which counts nesting so that a
 * rebuild wanted meanwhile waits for the outermost call to end.
 */
#include "ui/view_host.h"

#include "ui/hit_testing.h"
#include "ui/tree_painter.h"

#include <QPainter>

namespace tw::ui {

Seconds BuildContext::now() const { return host_.queue().clock().now(); }
Seconds BuildContext::monotonic() const { return host_.queue().clock().monotonic(); }
double BuildContext::devicePixelRatio() const { return host_.devicePixelRatio(); }
QVariant BuildContext::state(const QString& key, const QVariant& fallback) const { return host_.state(key, fallback); }
void BuildContext::setState(const QString& key, const QVariant& value) const { host_.setState(key, value); }
void BuildContext::scrollTo(const QString& tag) const { host_.scrollTo(tag); }

ViewHost::ViewHost(MainQueue& queue, ViewFn view, QSizeF size, std::shared_ptr<TextMeasurer> measurer)
    : queue_(queue), view_(std::move(view)), size_(size),
      measurer_(measurer ? std::move(measurer) : QtTextMeasurer::shared()),
      schedule_(queue, {.frame = [this] { onFrame(); },
                        .rebuild = [this] { rebuild(); },
                        .rebuildTimelines = [this] { rebuildTimelines(); },
                        .repaintTimelines = [this] { repaintTimelines(); }}) {}

ViewHost::~ViewHost() = default;

void ViewHost::setSize(QSizeF size) {
    if (size == size_) return;
    size_ = size;
    setNeedsRebuild();
}

void ViewHost::setDevicePixelRatio(double ratio) {
    // Written as a negation so that NaN is refused along with zero and negative ratios.
    if (!(ratio > 0) || ratio == devicePixelRatio_) return;
    devicePixelRatio_ = ratio;
    setNeedsRebuild();
}

void ViewHost::setNeedsRebuild() {
    dirty_ = true;
    // Many requests in one turn share a single posted flush.
    if (posted_) return;
    posted_ = true;
    queue_.post(lifetime_, [this] {
        // Cleared before the flush, so that a request made during the rebuild can post again.
        posted_ = false;
        flush();
    });
}

void ViewHost::flush() {
    if (dirty_ && !building_) rebuild();
}

ViewHost::HandlerScope::HandlerScope(ViewHost& host) : host_(host), watch_(host.lifetime_.watch()) { ++host.handling_; }

ViewHost::HandlerScope::~HandlerScope() {
    // The handler may have destroyed the host, so the watch is asked before host_ is touched.
    if (!watch_.alive()) return;
    // Only the step from 1 to 0 rebuilds; a nested scope going from 2 to 1 leaves it to the outer
    // one.
    if (--host_.handling_ == 0 && host_.dirty_ && !host_.building_) host_.rebuild();
}

void ViewHost::withAnimation(const Animation& curve, const std::function<void()>& change) {
    transaction_ = curve;
    {
        HandlerScope scope(*this);
        change();
        if (!scope.alive()) return;
        // Set while the scope is still open: its destructor then rebuilds with the curve even if
        // the change asked for nothing.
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

Element* ViewHost::root() {
    flush();
    return root_.get();
}

Element* ViewHost::find(const QString& identity) { return index_.value(identity); }

std::vector<Element*> ViewHost::hitPathAt(QPointF point) {
    flush();
    if (!root_) return {};
    // Hits go by where elements show at this moment, also halfway through an animation.
    presentation_.setTime(queue_.clock().monotonic());
    return hitPath(*root_, presentation_, point);
}

void ViewHost::updateHover() {
    QStringList now;
    if (pointer_.inside() && root_) {
        for (Element* e : hitPath(*root_, presentation_, pointer_.point()))
            if (e->data().handlers().onHover) now << e->identity;
    }
    const PointerGesture::HoverChange change = pointer_.hover(now);
    // Handlers are collected first and called on node handles of their own,
    // so one that changes the tree frees nothing still in use.
    std::vector<std::pair<Node, bool>> calls;
    // Leaving is told before entering. An element that is no longer in the tree is not told at
    // all.
    for (const QString& id : change.left)
        if (Element* e = find(id)) calls.emplace_back(e->node, false);
    for (const QString& id : change.entered)
        if (Element* e = find(id)) calls.emplace_back(e->node, true);
    if (calls.empty()) return;
    HandlerScope scope(*this);
    for (const auto& [node, inside] : calls) {
        node.data().handlers().onHover(inside);
        // The host is gone here, but the nodes being looped over belong to this function.
        if (!scope.alive()) return;
    }
}

void ViewHost::render(QPainter& painter, const QRectF& area) {
    if (!root_) return;
    presentation_.setTime(queue_.clock().monotonic());
    QSet<QString> cast;
    // Between frames nothing moves: the bounds taken at the last look hold.
    TreePainter(presentation_, {this, &damage_.currentShadows(), &cast, !schedule_.framePending() && !dirty_})
        .paint(painter, *root_, area);
    damage_.shadowsCast(cast);
    // The ring goes on top of the finished tree. An empty area stands for the whole view.
    if (showsFocusRing() && (area.isEmpty() || area.intersects(focus_.ringDrawn()))) {
        painter.save();
        if (!area.isEmpty()) painter.setClipRect(area, Qt::IntersectClip);
        focus_.paintRing(painter, presentation_, index_, size_);
        painter.restore();
    }
    cacheRelease_.painted();
}

QImage ViewHost::renderImage(double devicePixelRatio) {
    flush();
    // A view of 300 by 200 at a ratio of 2 gets 600 by 400 pixels, while painting stays in view
    // coordinates.
    QImage img((size_ * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(devicePixelRatio);
    // A new QImage starts with undefined pixels.
    img.fill(Qt::transparent);
    QPainter p(&img);
    render(p);
    return img;
}

} // namespace tw::ui
