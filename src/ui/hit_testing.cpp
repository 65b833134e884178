/*
 * Finds what lies under a point by walking the tree from front to back, carrying the accumulated
 * transform down. The result is then turned into a path by following parent pointers up to the
 * root.
 */
#include "ui/hit_testing.h"

namespace tw::ui {

namespace {

Element* hit(Element& e, const Presentation& p, QPointF point, const QTransform& outer) {
    const auto& d = e.data();
    if (e.exiting || !d.hitTesting || p.opacity(e) <= 0.001) return nullptr;
    // The element's own transform applies first, then its ancestors'. The point goes through the
    // inverse, so frames and clips are tested untransformed; a scale of 0 has no inverse and hits
    // nothing.
    const QTransform t = p.transform(e) * outer;
    bool invertible = true;
    const QPointF local = t.inverted(&invertible).map(point);
    if (!invertible) return nullptr;
    if (e.kind() == NodeKind::effect && d.clip()) {
        const auto params = p.value(e.identity, Animated::clip, d.clip()->params);
        if (!d.clip()->path(p.frame(e), params).contains(local)) return nullptr;
    }
    if (e.kind() == NodeKind::scroll && !p.frame(e).contains(local)) return nullptr;
    const auto order = e.drawOrder();
    // Last drawn is frontmost, so the reverse order lets the top child win.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (Element* found = hit(**it, p, point, t)) return found;
    if (e.isLeaf() && p.frame(e).contains(local)) return &e;
    return nullptr;
}

} // namespace

std::vector<Element*> hitPath(Element& root, const Presentation& presentation, QPointF point) {
    std::vector<Element*> path;
    for (Element* e = hit(root, presentation, point, QTransform()); e; e = e->parent) path.push_back(e);
    return path;
}

Element* pressTarget(const std::vector<Element*>& path) {
    for (Element* e : path)
        if (e->isInteractive()) return e;
    return nullptr;
}

} // namespace tw::ui
