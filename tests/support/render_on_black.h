#pragma once

#include "support/test_host.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>

namespace tw::test {

// Saves what a host shows on black (the notch's own background) for a look,
// when TW_RENDER_DIR names a folder; tests never compare these images.
inline QImage renderOnBlack(ui::TestHost& host, const QString& name, double scale = 2.0) {
    QImage shown = host.render(scale);
    QImage out(shown.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(scale);
    out.fill(Qt::black);
    {
        QPainter p(&out);
        p.drawImage(QPointF(0, 0), shown);
    }
    const QString dir = qEnvironmentVariable("TW_RENDER_DIR");
    if (!dir.isEmpty() && QDir().mkpath(dir)) out.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    return out;
}

// The colour at a logical point of an image drawn at device pixel ratio 2.
inline QColor pixelAt(const QImage& image, QPointF point) {
    return image.pixelColor((point * image.devicePixelRatio()).toPoint());
}

} // namespace tw::test
