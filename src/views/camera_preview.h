#pragma once

#include "ui/node.h"

#include <QImage>
#include <QMetaObject>
#include <QRectF>
#include <functional>

class QPainter;

namespace tw {

class WebcamManager;
namespace ui {
class ViewHost;
}

// Draws `frame` mirrored left to right, scaled to fill `rect` and cropped to
// it around the centre. Draws nothing for a null frame.
void paintMirroredFill(QPainter& painter, const QRectF& rect, const QImage& frame);

// The camera mirror's picture: the newest frame, mirrored and filling the
// node's frame, on black while there is none. The frame is read when the
// node is drawn, so a new picture needs a repaint, not a rebuild.
ui::Node cameraPreview(std::function<QImage()> latestFrame);
ui::Node cameraPreview(const WebcamManager& camera);

// Repaints `host` on every new picture of `camera`, and never otherwise.
QMetaObject::Connection repaintOnCameraFrames(WebcamManager& camera, ui::ViewHost& host);

} // namespace tw
