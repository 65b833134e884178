#pragma once

#include "ui/presentation.h"
#include "ui/text_measurer.h"

#include <QSet>
#include <QtGlobal>

class QPainter;

namespace tw::ui {

// Draws a built tree with its presented values, back to front.
class TreePainter {
public:
    // What a host tells the painter about its shadows: the casters whose
    // outlines cannot have changed since they last cast their shade (none
    // known: every shade is made again), and which ones this paint cast anew.
    // `owner` tells hosts' shades apart.
    struct Shadows {
        const void* owner = nullptr;
        const QSet<QString>* current = nullptr;
        QSet<QString>* cast = nullptr;
        // The elements' paint bounds hold (nothing has moved since they were
        // taken): a subtree wholly outside what is painted is passed over.
        bool boundsHold = false;
    };
    explicit TreePainter(const Presentation& presentation) : p_(presentation) {}
    TreePainter(const Presentation& presentation, Shadows shadows) : p_(presentation), shadows_(shadows) {}
    // Paints what falls inside the painter's clip (and `area`, in view
    // coordinates, when given); nothing outside them is drawn at all.
    void paint(QPainter& painter, const Element& root, const QRectF& area = {}) const;
    // Frees the layer images and shades kept for the next frame: worth
    // their memory only while frames follow each other. Gives the bytes freed.
    static qint64 releaseFrameCaches();
    // What those caches hold now, in bytes.
    static qint64 frameCacheBytes();
    // One line of text drawn once into an image of `scale` device pixels a
    // point, one line high: a text that moves every frame (a scrolling
    // title) is drawn from it instead of from its glyphs. Kept with the
    // frame caches.
    static const QImage& textImage(const QString& text, const TextStyle& style, const QColor& color, double scale);
    // The same for the many texts of a group being scaled (kept with the
    // frame caches too).
    static const QImage& scaledTextPicture(const QString& text, const TextStyle& style, const QColor& color,
                                           double scale);
    // One line of text with its top left at `topLeft`, in the painter's pen,
    // from glyphs laid out once.
    static void drawTextLine(QPainter& painter, QPointF topLeft, const QString& text, const TextStyle& style);

private:
    struct Look;
    // `dirty`: the device pixels of `painter` that this paint may change.
    void paintElement(QPainter& painter, const Element& e, const QRect& dirty) const;
    Look lookOf(const Element& e, double opacity) const;
    // Straight onto the painter, through its transform, opacity and clip.
    void paintWithoutLayer(QPainter& painter, const Element& e, const QRect& dirty, const Look& look) const;
    // A group with a shadow, a curved clip or an opacity of its own, in the
    // element's coordinates.
    void paintThroughLayer(QPainter& painter, const Element& e, const QRect& dirty, const Look& look) const;
    // The device pixels a group drawn through a layer can touch.
    QRect layerReach(const QPainter& painter, const Element& e, const Look& look) const;
    void paintContent(QPainter& painter, const Element& e, const QRect& dirty) const;
    void paintText(QPainter& painter, const Element& e, const QRectF& r) const;
    // The element's content into a layer image covering `pixels` of the
    // device, drawn through `transform` (the device's, moved to the layer).
    void paintContentInto(QImage& image, const QTransform& transform, const Element& e, const QRect& pixels) const;
    // `area` (device pixels) of a group clipped to a curved shape.
    void paintClipped(QPainter& painter, const Element& e, const QRect& area, double opacity) const;
    // Everything the element and its children cover, in its own coordinates.
    QRectF bounds(const Element& e) const;
    void paintField(QPainter& painter, const Element& e, const QRectF& r) const;
    const Presentation& p_;
    Shadows shadows_;
    // From view coordinates to the device pixels of the painter in use.
    mutable QTransform viewToDevice_;
    // Inside a group whose scale is on its way somewhere: the device pixels
    // a point where that group starts (0 elsewhere).
    mutable double scalingScale_ = 0;
};

// Blurs the alpha of a premultiplied image in place (three box passes).
void blurImage(QImage& image, int radius);

} // namespace tw::ui
