#pragma once

#include <QColor>
#include <QImage>

namespace tw {

struct ArtworkColors {
    QColor primary;   // the most vivid colour, lifted so it reads on black
    QColor secondary; // the plain average
    bool operator==(const ArtworkColors&) const = default;
};

// Colours of an artwork from a 12 × 12 rendering of it; gray and dark gray
// when it has nothing opaque enough to go by.
ArtworkColors dominantColors(const QImage& image);

// The platform grays used when there is no colour to take.
QColor grayColor();
QColor darkGrayColor();

} // namespace tw
