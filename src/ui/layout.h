#pragma once

#include "ui/element.h"
#include "ui/text_measurer.h"

namespace tw::ui {

// Sizes are proposed down, chosen up, placed down. Runs on target values.
class Layout {
public:
    explicit Layout(const TextMeasurer& measurer) : measurer_(measurer) {}

    QSizeF measure(Element& e, const Proposal& p);
    // Lays `e` out at `origin` for proposal `p`, setting every frame below it.
    void place(Element& e, QPointF origin, const Proposal& p);

private:
    struct Slot {
        Element* child;
        Proposal proposal;
        QSizeF size;
    };
    // The size `e` chooses for `p`, by what it is.
    QSizeF compute(Element& e, const Proposal& p);
    QSizeF leafSize(Element& e, const Proposal& p);
    QSizeF stackSize(Element& e, const Proposal& p);
    QSizeF scrollSize(Element& e, const Proposal& p);
    // A wrapper: sized by its first child, within what it says of its own.
    QSizeF wrapperSize(Element& e, const Proposal& p);
    std::vector<Slot> distribute(Element& e, const Proposal& p);
    Proposal flexProposal(const NodeData& d, const Proposal& p) const;
    QSizeF flexSize(const NodeData& d, const Proposal& p, QSizeF child) const;
    QSizeF textSize(Element& e, const Proposal& p, bool commit);

    const TextMeasurer& measurer_;
};

// Places `child` of `size` inside `box` by `a` (may overflow the box).
QPointF aligned(const QRectF& box, QSizeF size, Alignment a);

} // namespace tw::ui
