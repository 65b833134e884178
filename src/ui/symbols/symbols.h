#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace tw {

// Symbol images by name: each name the views draw maps to a symbolic icon of
// the Adwaita theme or to one of our own SVGs; all are tinted when drawn.
// An unknown name draws a circle. Main thread only.
class Symbols {
public:
    // Every name with an image of its own.
    static QStringList names();
    static bool isKnown(const QString& name);
    // The SVG file that draws `name` (a resource or a theme file), or the
    // circle's for an unknown name. Empty when the theme file is missing.
    static QString source(const QString& name);
    // Draws `name` fitted and centred in `rect`, in `color`.
    static void draw(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color);
    // The tinted image at a pixel size.
    static QImage image(const QString& name, QSize pixels, const QColor& color);
};

} // namespace tw
