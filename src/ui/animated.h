#pragma once

namespace tw::ui {

// The properties of an element that animate between rebuilds.
enum class Animated {
    frame,      // the laid-out rectangle
    opacity,    // an effect's opacity
    scale,      // an effect's scale
    offset,     // an effect's offset
    rotation,   // an effect's turn, in degrees
    clip,       // an effect's clip shape parameters
    shadow,     // an effect's shadow colour
    fill,       // a leaf's colour, or a shape's solid fill
    stroke,     // a shape's stroke colour
    shape,      // a shape's parameters (radii and the like)
    trim,       // the part of a shape's outline drawn
    paint,      // a custom paint's values
    transition, // enter and leave progress (1 present, 0 gone)
};

} // namespace tw::ui
