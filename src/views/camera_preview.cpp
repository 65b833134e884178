/*
 * Draws a camera picture as a mirror shows it and ties its redrawing to the camera's signal. The
 * frame is fetched inside the paint callback, so one node keeps showing newer pictures; the
 * WebcamManager overload captures the camera by reference, so the camera must outlive the node.
 */
#include "views/camera_preview.h"

#include "monitors/webcam_manager.h"
#include "ui/view_host.h"

#include <QPainter>
#include <algorithm>

namespace tw {

void paintMirroredFill(QPainter& painter, const QRectF& rect, const QImage& frame) {
    if (frame.isNull() || rect.isEmpty()) return;
    // The larger ratio covers the whole rect: a 200×100 frame in a 100×100 rect scales by max(0.5,
    // 1), and the clip cuts 50 from each side.
    const double scale = std::max(rect.width() / frame.width(), rect.height() / frame.height());
    const double width = frame.width() * scale;
    const double height = frame.height() * scale;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(rect.center());
    painter.scale(-1, 1);
    painter.drawImage(QRectF(-width / 2, -height / 2, width, height), frame);
    painter.restore();
}

ui::Node cameraPreview(std::function<QImage()> latestFrame) {
    return ui::customPaint([latestFrame = std::move(latestFrame)](QPainter& painter, const QRectF& rect, Seconds,
                                                                  const std::vector<double>&) {
        painter.fillRect(rect, Qt::black);
        paintMirroredFill(painter, rect, latestFrame());
    });
}

ui::Node cameraPreview(const WebcamManager& camera) {
    return cameraPreview([&camera] { return camera.latestFrame(); });
}

QMetaObject::Connection repaintOnCameraFrames(WebcamManager& camera, ui::ViewHost& host) {
    return QObject::connect(&camera, &WebcamManager::frameArrived, &host, &ui::ViewHost::needsDisplay);
}

} // namespace tw
