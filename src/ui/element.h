#pragma once

#include "ui/node.h"

#include <QRectF>

#include <memory>
#include <optional>
#include <vector>

namespace tw::ui {

// Size offered to a node: a missing side asks for the ideal size; infinity
// asks for the largest.
struct Proposal {
    std::optional<double> width, height;
    bool operator==(const Proposal&) const = default;
};

// One node of a built tree: its identity, layout result and place in the
// tree. Drawing reads the presented (animated) values from the host.
struct Element {
    Node node;
    QString identity;
    Element* parent = nullptr;
    int slot = 0;
    std::vector<std::unique_ptr<Element>> children;

    QRectF frame;        // target frame from layout, absolute
    QColor foreground;   // inherited foreground colour
    bool exiting = false;
    std::optional<Animation> transaction; // the curve of this rebuild's changes

    double scrollOffset = 0;      // scroll view: how far the content is moved
    double scrollExtent = 0;      // scroll view: how far it can be moved
    bool focused = false;         // text field with the keyboard
    int caret = 0, anchor = 0;    // focused field: caret and selection anchor
    QString preedit;              // focused field: input method text at the caret

    // Where the element and everything below it drew at the host's last
    // look (view coordinates); empty when not known.
    QRectF paintBounds;

    QString shownText;            // one-line text after elision
    std::vector<QString> lines;   // wrapped text

    std::vector<std::pair<Proposal, QSizeF>> measured; // layout cache of one pass

    // Where a presentation keeps the element's animated values (its own
    // business; see Presentation).
    mutable const void* presentedBy = nullptr;
    mutable void* presented = nullptr;

    const NodeData& data() const { return node.data(); }
    NodeKind kind() const { return node.kind(); }
    bool isInteractive() const {
        const Handlers& h = data().handlers();
        return h.onTap || h.buttonAction || h.drag || h.dragSource || kind() == NodeKind::textField;
    }
    bool isLeaf() const {
        switch (kind()) {
        case NodeKind::text: case NodeKind::symbol: case NodeKind::image: case NodeKind::shape:
        case NodeKind::color: case NodeKind::customPaint: case NodeKind::textField:
            return true;
        default:
            return false;
        }
    }
    // Children in drawing order (back to front), exiting ones included.
    std::vector<Element*> drawOrder() const;
    template <typename Fn> void forEach(Fn&& fn) {
        fn(*this);
        for (auto& c : children)
            if (c) c->forEach(fn);
    }
};

} // namespace tw::ui
