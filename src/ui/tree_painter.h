#pragma once

#include "ui/presentation.h"
#include "ui/text_measurer.h"

class QPainter;

namespace tw::ui {

// Draws a built tree with its presented values, back to front.
class TreePainter {
public:
    explicit TreePainter(const Presentation& presentation) : p_(presentation) {}
    void paint(QPainter& painter, const Element& root) const;

private:
    void paintElement(QPainter& painter, const Element& e) const;
    void paintContent(QPainter& painter, const Element& e) const;
    void paintText(QPainter& painter, const Element& e, const QRectF& r) const;
    // Everything the element and its children cover, in its own coordinates.
    QRectF bounds(const Element& e) const;
    void paintField(QPainter& painter, const Element& e, const QRectF& r) const;
    const Presentation& p_;
};

// Blurs the alpha of a premultiplied image in place (three box passes).
void blurImage(QImage& image, int radius);

} // namespace tw::ui
