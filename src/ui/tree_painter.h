#pragma once

#include "ui/presentation.h"
#include "ui/text_measurer.h"

#include <QtGlobal>

class QPainter;

namespace tw::ui {

// Draws a built tree with its presented values, back to front.
class TreePainter {
public:
    explicit TreePainter(const Presentation& presentation) : p_(presentation) {}
    void paint(QPainter& painter, const Element& root) const;
    // Frees the layer images and clip masks kept for the next frame: worth
    // their memory only while frames follow each other. Gives the bytes freed.
    static qint64 releaseFrameCaches();
    // What those caches hold now, in bytes.
    static qint64 frameCacheBytes();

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
