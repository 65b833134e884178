#include "ui/element.h"

namespace tw::ui {

std::vector<Element*> Element::drawOrder() const {
    std::vector<Element*> out;
    out.reserve(children.size());
    for (const auto& c : children) out.push_back(c.get());
    // A background is drawn behind its main child.
    if (kind() == NodeKind::background && out.size() == 2 && out[0]->slot == 0) std::swap(out[0], out[1]);
    return out;
}

} // namespace tw::ui
