#pragma once

#include "ui/presentation.h"

namespace tw::ui {

// The frontmost drawn leaf under `point` and its ancestors, innermost first;
// empty when nothing is hit. Exiting nodes, invisible nodes, subtrees with
// hit testing off and points outside a clip are skipped.
std::vector<Element*> hitPath(Element& root, const Presentation& presentation, QPointF point);

// The innermost element on `path` that takes presses (tap, button, drag).
Element* pressTarget(const std::vector<Element*>& path);

} // namespace tw::ui
