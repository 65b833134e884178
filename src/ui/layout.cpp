/*
 * Lays out the element tree in two passes. `measure` answers what size an element takes for a
 * proposal, where an unset side asks for its natural size, and `place` then walks down from an
 * origin, storing frames and choosing the proposal for each child. Both passes must derive the
 * same proposals, or children would be placed at sizes their parent did not count on. Sizes are
 * remembered per element and proposal, which keeps the repeated measuring in stacks affordable.
 * Frames share the coordinates of the origin given to the root; they are not relative to the
 * parent.
 */
#include "ui/layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tw::ui {

namespace {

bool horizontal(NodeKind k) { return k == NodeKind::hstack; }

double mainOf(QSizeF s, bool h) { return h ? s.width() : s.height(); }
double crossOf(QSizeF s, bool h) { return h ? s.height() : s.width(); }
std::optional<double> mainOf(const Proposal& p, bool h) { return h ? p.width : p.height; }
std::optional<double> crossOf(const Proposal& p, bool h) { return h ? p.height : p.width; }
// Builds a proposal from stack axes, the inverse of `mainOf` and `crossOf`, so one algorithm
// serves rows and columns.
Proposal along(bool h, std::optional<double> main, std::optional<double> cross) {
    return h ? Proposal{main, cross} : Proposal{cross, main};
}
QSizeF sizeAlong(bool h, double main, double cross) { return h ? QSizeF(main, cross) : QSizeF(cross, main); }

// Unset stays unset, as a natural size has nothing to subtract from; a side smaller than the inset
// becomes 0, not negative.
std::optional<double> shrink(std::optional<double> v, double by) {
    if (!v) return v;
    return std::max(0.0, *v - by);
}

// Exiting children take no space, and since `place` does not visit them they keep the last frame
// they had while they fade out.
std::vector<Element*> laidChildren(Element& e) {
    std::vector<Element*> out;
    for (auto& c : e.children)
        if (!c->exiting) out.push_back(c.get());
    return out;
}

// Looks up by slot number rather than position, because exiting children may still sit in the list
// beside their replacements.
Element* childAt(Element& e, int slot) {
    for (auto& c : e.children)
        if (!c->exiting && c->slot == slot) return c.get();
    return nullptr;
}

} // namespace

// The alignment is a fraction of the free space: a child 40 wide in a box of 100 at 0.5 starts 30
// in. A child larger than the box makes the space negative and overhangs.
QPointF aligned(const QRectF& box, QSizeF size, Alignment a) {
    return {box.x() + (box.width() - size.width()) * a.x, box.y() + (box.height() - size.height()) * a.y};
}

// The proposal is the only key, so a stored size holds just as long as the element's data and its
// subtree stay the same. Nothing here empties the list.
QSizeF Layout::measure(Element& e, const Proposal& p) {
    for (const auto& [proposal, size] : e.measured)
        if (proposal == p) return size;
    const QSizeF s = compute(e, p);
    e.measured.emplace_back(p, s);
    return s;
}

// With `commit` off this only measures; with it on it also stores the text and lines to show.
// Measuring must not store, since stacks try several widths before one is chosen.
QSizeF Layout::textSize(Element& e, const Proposal& p, bool commit) {
    const auto& d = e.data();
    const double ideal = measurer_.width(d.text(), d.textStyle());
    const double line = measurer_.lineHeight(d.textStyle());
    if (!p.width || *p.width >= ideal) {
        if (commit) {
            e.shownText = d.text();
            e.lines = {d.text()};
        }
        return {ideal, line};
    }
    if (d.textStyle().wraps) {
        auto lines = measurer_.wrapped(d.text(), d.textStyle(), *p.width);
        double w = 0;
        for (const auto& l : lines) w = std::max(w, measurer_.width(l, d.textStyle()));
        // As wide as the longest line, not the whole offer, so a wrapped text can still be aligned
        // within its parent.
        const QSizeF s(std::min(w, *p.width), line * double(lines.size()));
        if (commit) {
            e.lines = std::move(lines);
            e.shownText = d.text();
        }
        return s;
    }
    const QString shown = d.textStyle().elidesInMiddle ? measurer_.elidedInMiddle(d.text(), d.textStyle(), *p.width)
                                                     : measurer_.elided(d.text(), d.textStyle(), *p.width);
    if (commit) {
        e.shownText = shown;
        e.lines = {shown};
    }
    return {std::min(measurer_.width(shown, d.textStyle()), *p.width), line};
}

// An unset side takes the ideal, and stays unset without one. The minimum is applied last and wins
// over a smaller maximum: 50 to 30 gives 50.
Proposal Layout::flexProposal(const NodeData& d, const Proposal& p) const {
    const auto& f = d.flex();
    auto clampSide = [](std::optional<double> v, std::optional<double> lo, std::optional<double> ideal,
                        std::optional<double> hi) -> std::optional<double> {
        if (!v) v = ideal;
        if (!v) return v;
        double x = *v;
        if (hi) x = std::min(x, *hi);
        if (lo) x = std::max(x, *lo);
        return x;
    };
    return {clampSide(p.width, f.minWidth, f.idealWidth, f.maxWidth),
            clampSide(p.height, f.minHeight, f.idealHeight, f.maxHeight)};
}

QSizeF Layout::flexSize(const NodeData& d, const Proposal& p, QSizeF child) const {
    const auto& f = d.flex();
    // An unset bound is the child's own size.
    auto side = [](std::optional<double> offered, std::optional<double> ideal, std::optional<double> lo,
                   std::optional<double> hi, double childSide) {
        // With no bounds the frame follows its child; the ideal counts only when nothing was
        // offered.
        if (!lo && !hi) return ideal && !offered ? *ideal : childSide;
        const double low = lo ? *lo : childSide;
        // The upper bound is raised to the lower one, because `std::clamp` requires them in order.
        // With a child of 40 and only a maximum of 100, an offer of 70 gives 70, an offer of 30
        // gives 40 and an infinite one gives 100.
        const double high = std::max(low, hi ? *hi : childSide);
        double v = offered ? *offered : (ideal ? *ideal : childSide);
        if (std::isinf(v)) v = high;
        return std::clamp(v, low, high);
    };
    return {side(p.width, f.idealWidth, f.minWidth, f.maxWidth, child.width()),
            side(p.height, f.idealHeight, f.minHeight, f.maxHeight, child.height())};
}

// Shares the main length among a stack's children and returns each with its proposal and size. For
// 100 with spacing 10, a symbol of 20 and two shapes: 80 is left, the symbol is offered 26.7 and
// takes 20, then the shapes get 30 each.
std::vector<Layout::Slot> Layout::distribute(Element& e, const Proposal& p) {
    const bool h = horizontal(e.kind());
    const auto kids = laidChildren(e);
    std::vector<Slot> parts;
    for (Element* k : kids) parts.push_back({k, {}, {}});
    if (parts.empty()) return parts;
    const double spacing = e.data().spacing() * double(parts.size() - 1);
    const auto cross = crossOf(p, h);
    const auto main = mainOf(p, h);
    auto isSpacer = [](const Slot& s) { return s.child->kind() == NodeKind::spacer; };

    // No length to share out: each child takes its natural length and spacers shrink to their
    // minimum.
    if (!main) {
        for (auto& s : parts) {
            s.proposal = along(h, std::nullopt, cross);
            s.size = isSpacer(s) ? sizeAlong(h, s.child->data().spacerMin(), 0) : measure(*s.child, s.proposal);
        }
        return parts;
    }

    // May go below zero when spacing and spacer minimums exceed the length; the offers below are
    // therefore floored at 0.
    double remaining = *main - spacing;
    std::vector<Slot*> spacers, others;
    for (auto& s : parts) {
        if (isSpacer(s)) {
            spacers.push_back(&s);
            remaining -= s.child->data().spacerMin();
        } else {
            others.push_back(&s);
        }
    }
    // The least flexible children choose first; equals keep their order.
    std::vector<double> flexibility(others.size());
    // Flexibility is the difference between the lengths taken at an infinite and at a zero offer:
    // 0 for a symbol, infinite for a shape.
    for (size_t i = 0; i < others.size(); ++i) {
        Element& c = *others[i]->child;
        const double most = mainOf(measure(c, along(h, infinity, cross)), h);
        const double least = mainOf(measure(c, along(h, 0.0, cross)), h);
        flexibility[i] = most - least;
    }
    std::vector<size_t> order(others.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return flexibility[a] < flexibility[b]; });
    size_t left = others.size();
    for (size_t i : order) {
        Slot& s = *others[i];
        // Divides by the children still to be served, this one included, so what one child leaves
        // unused raises the offers to the later ones.
        const double offer = std::max(0.0, remaining) / double(left--);
        s.proposal = along(h, offer, cross);
        s.size = measure(*s.child, s.proposal);
        remaining -= mainOf(s.size, h);
    }
    // Spacers come last and split what the others left on top of their minimums: 40 left for two
    // spacers with minimum 8 makes 28 each.
    const double share = spacers.empty() ? 0 : std::max(0.0, remaining) / double(spacers.size());
    for (Slot* s : spacers) {
        const double len = s->child->data().spacerMin() + share;
        s->proposal = along(h, len, cross);
        // No cross size, so a spacer does not make the stack thicker.
        s->size = sizeAlong(h, len, 0);
    }
    return parts;
}

QSizeF Layout::compute(Element& e, const Proposal& p) {
    switch (e.kind()) {
    case NodeKind::empty:
        return {};
    case NodeKind::hstack:
    case NodeKind::vstack:
        return stackSize(e, p);
    case NodeKind::zstack: {
        QSizeF s;
        // Width and height grow separately, so they may come from different children.
        for (Element* c : laidChildren(e)) s = s.expandedTo(measure(*c, p));
        return s;
    }
    case NodeKind::scroll:
        return scrollSize(e, p);
    case NodeKind::frame:
    case NodeKind::flexFrame:
    case NodeKind::padding:
    case NodeKind::fixedSize:
    case NodeKind::background:
    case NodeKind::overlay:
    case NodeKind::effect:
    case NodeKind::deferred:
        return wrapperSize(e, p);
    default:
        return leafSize(e, p);
    }
}

QSizeF Layout::leafSize(Element& e, const Proposal& p) {
    const auto& d = e.data();
    switch (e.kind()) {
    case NodeKind::text:
        return textSize(e, p, false);
    case NodeKind::symbol:
        return {d.symbolSize(), d.symbolSize()};
    case NodeKind::image: {
        const QSizeF natural = d.image().isNull() ? QSizeF() : d.image().deviceIndependentSize();
        // A filling image takes the offer as it is. An empty one comes here too, which keeps the
        // divisions below away from zero.
        if (d.imageFills() || natural.isEmpty()) {
            return {p.width ? *p.width : natural.width(), p.height ? *p.height : natural.height()};
        }
        // An unset side does not limit the scale. An image of 200 by 100 offered 100 by 100 scales
        // by min(0.5, 1) to 100 by 50; with both sides unset it keeps its natural size.
        const double sx = p.width ? *p.width / natural.width() : infinity;
        const double sy = p.height ? *p.height / natural.height() : infinity;
        const double s = std::min(sx, sy);
        return std::isinf(s) ? natural : natural * s;
    }
    case NodeKind::shape:
    case NodeKind::color:
    case NodeKind::customPaint:
        // These have no natural size: they fill the offer and fall back on 10 where a side is
        // unset.
        return {p.width ? *p.width : 10, p.height ? *p.height : 10};
    case NodeKind::textField:
        return {p.width ? *p.width : 100, measurer_.lineHeight(d.textStyle())};
    // `distribute` sizes a stack's spacers itself, but `place` measures them again through here,
    // so both must agree: the offered length along the stack and 0 across it.
    case NodeKind::spacer: {
        const bool inHStack = e.parent && e.parent->kind() == NodeKind::hstack;
        const bool inVStack = e.parent && e.parent->kind() == NodeKind::vstack;
        const double w = inVStack ? 0 : std::max(d.spacerMin(), p.width.value_or(d.spacerMin()));
        const double hgt = inHStack ? 0 : std::max(d.spacerMin(), p.height.value_or(d.spacerMin()));
        return {w, hgt};
    }
    default:
        return {};
    }
}

QSizeF Layout::stackSize(Element& e, const Proposal& p) {
    const bool h = horizontal(e.kind());
    const auto parts = distribute(e, p);
    if (parts.empty()) return {};
    double main = e.data().spacing() * double(parts.size() - 1), cross = 0;
    for (const auto& s : parts) {
        main += mainOf(s.size, h);
        cross = std::max(cross, crossOf(s.size, h));
    }
    return sizeAlong(h, main, cross);
}

QSizeF Layout::scrollSize(Element& e, const Proposal& p) {
    Element* c = childAt(e, 0);
    const bool h = e.data().scrollsHorizontally();
    // The content is measured with the scrolling side unset, so it takes its natural length
    // however small the viewport is.
    const QSizeF cs = c ? measure(*c, along(h, std::nullopt, crossOf(p, h))) : QSizeF();
    const auto main = mainOf(p, h);
    // The viewport takes the length offered; with an unset or infinite offer it is as long as its
    // content.
    return sizeAlong(h, main && !std::isinf(*main) ? *main : mainOf(cs, h), crossOf(cs, h));
}

QSizeF Layout::wrapperSize(Element& e, const Proposal& p) {
    const auto& d = e.data();
    Element* c = childAt(e, 0);
    switch (e.kind()) {
    case NodeKind::frame: {
        // A fixed side replaces the offer for the child, and is reported even when the child comes
        // out larger or smaller.
        const Proposal inner{d.width() ? d.width() : p.width, d.height() ? d.height() : p.height};
        const QSizeF cs = c ? measure(*c, inner) : QSizeF();
        return {d.width() ? *d.width() : cs.width(), d.height() ? *d.height() : cs.height()};
    }
    case NodeKind::flexFrame: {
        const QSizeF cs = c ? measure(*c, flexProposal(d, p)) : QSizeF();
        return flexSize(d, p, cs);
    }
    case NodeKind::padding: {
        const auto& m = d.insets();
        const Proposal inner{shrink(p.width, m.left() + m.right()), shrink(p.height, m.top() + m.bottom())};
        const QSizeF cs = c ? measure(*c, inner) : QSizeF();
        return {cs.width() + m.left() + m.right(), cs.height() + m.top() + m.bottom()};
    }
    case NodeKind::fixedSize: {
        const Proposal inner{d.fixedHorizontal() ? std::nullopt : p.width, d.fixedVertical() ? std::nullopt : p.height};
        return c ? measure(*c, inner) : QSizeF();
    }
    default:
        // Background, overlay, effect, deferred: the size of the first child.
        return c ? measure(*c, p) : QSizeF();
    }
}

// `p` has to be the proposal the parent measured this element with, as the size and the children's
// proposals are derived from it again.
void Layout::place(Element& e, QPointF origin, const Proposal& p) {
    const QSizeF size = measure(e, p);
    e.frame = QRectF(origin, size);
    const auto& d = e.data();
    switch (e.kind()) {
    case NodeKind::text:
        // What shows is the text that fits the chosen width.
        textSize(e, Proposal{size.width(), p.height}, true);
        break;
    case NodeKind::hstack:
    case NodeKind::vstack: {
        const bool h = horizontal(e.kind());
        double pos = h ? origin.x() : origin.y();
        const double crossSize = crossOf(size, h);
        // Repeats the division made while measuring; with the same proposal and remembered sizes
        // it yields the same slots.
        for (const auto& s : distribute(e, p)) {
            const double a = h ? d.alignment().y : d.alignment().x;
            // The free cross space is split by the alignment: a child 20 high in a row of 40 at
            // 0.5 sits 10 down.
            const double c = (h ? origin.y() : origin.x()) + (crossSize - crossOf(s.size, h)) * a;
            place(*s.child, h ? QPointF(pos, c) : QPointF(c, pos), s.proposal);
            pos += mainOf(s.size, h) + d.spacing();
        }
        break;
    }
    case NodeKind::zstack:
        for (Element* c : laidChildren(e)) place(*c, aligned(e.frame, measure(*c, p), d.alignment()), p);
        break;
    case NodeKind::frame:
    case NodeKind::flexFrame:
        if (Element* c = childAt(e, 0)) {
            const Proposal inner = e.kind() == NodeKind::frame
                                       ? Proposal{d.width() ? d.width() : p.width, d.height() ? d.height() : p.height}
                                       : flexProposal(d, p);
            place(*c, aligned(e.frame, measure(*c, inner), d.alignment()), inner);
        }
        break;
    case NodeKind::padding:
        if (Element* c = childAt(e, 0)) {
            const auto& m = d.insets();
            place(*c, origin + QPointF(m.left(), m.top()),
                  {shrink(p.width, m.left() + m.right()), shrink(p.height, m.top() + m.bottom())});
        }
        break;
    case NodeKind::fixedSize:
        if (Element* c = childAt(e, 0))
            place(*c, origin, {d.fixedHorizontal() ? std::nullopt : p.width, d.fixedVertical() ? std::nullopt : p.height});
        break;
    case NodeKind::background:
    case NodeKind::overlay:
        if (Element* c = childAt(e, 0)) place(*c, origin, p);
        if (Element* c = childAt(e, 1)) {
            // The second child is offered the size the first one settled on, and never affects it.
            // If it comes out different it is aligned and may overhang.
            const Proposal exact{size.width(), size.height()};
            place(*c, aligned(e.frame, measure(*c, exact), d.alignment()), exact);
        }
        break;
    case NodeKind::effect:
    case NodeKind::deferred:
        if (Element* c = childAt(e, 0)) place(*c, origin, p);
        break;
    case NodeKind::scroll:
        if (Element* c = childAt(e, 0)) {
            const bool h = d.scrollsHorizontally();
            const Proposal inner = along(h, std::nullopt, crossOf(p, h));
            const QSizeF cs = measure(*c, inner);
            // Content of 300 in a viewport of 100 can scroll by 200. The kept offset is clamped on
            // each placement, so 250 left from longer content becomes 200 and no blank end shows.
            e.scrollExtent = std::max(0.0, mainOf(cs, h) - mainOf(size, h));
            e.scrollOffset = std::clamp(e.scrollOffset, 0.0, e.scrollExtent);
            // Scrolling moves the content's origin back by the offset, so the frames below already
            // include it.
            place(*c, origin - (h ? QPointF(e.scrollOffset, 0) : QPointF(0, e.scrollOffset)), inner);
        }
        break;
    default:
        break;
    }
}

} // namespace tw::ui
