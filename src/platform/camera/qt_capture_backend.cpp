/*
 * Captures pictures from a camera through QtMultimedia and reports them by the stored event
 * callbacks. `open` builds the sink and session once and a camera per device, then starts it;
 * frames reach the callback through the sink. `close` only stops the camera, and `tearDown`
 * deletes all three objects, after which `open` would build them anew.
 */
#include "platform/camera/qt_capture_backend.h"

#include "platform/capture_format.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <cerrno>
#include <unistd.h>

namespace tw {

QtCaptureBackend::~QtCaptureBackend() { tearDown(); }

QVariant QtCaptureBackend::defaultDevice() {
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    return device.isNull() ? QVariant() : QVariant::fromValue(device);
}

bool QtCaptureBackend::mayOpen(const QVariant& device) {
    // V4L2 devices are files: a node we may not open is a refused permission.
    const QByteArray id = device.value<QCameraDevice>().id();
    // `errno` is read only after `access` has failed. Just EACCES counts as a refusal: a node that
    // has vanished passes here, so the failure is left for `open` to report.
    return !id.startsWith("/dev/") || ::access(id.constData(), R_OK | W_OK) == 0 || errno != EACCES;
}

void QtCaptureBackend::open(const QVariant& handle) {
    const QCameraDevice device = handle.value<QCameraDevice>();
    if (!sink_) {
        sink_ = new QVideoSink;
        capture_ = new QMediaCaptureSession;
        capture_->setVideoSink(sink_);
        // The sink is the connection's context, so deleting it also ends the calls into this
        // object.
        QObject::connect(sink_, &QVideoSink::videoFrameChanged, sink_, [this](const QVideoFrame& frame) {
            if (events_.frame) events_.frame(frame.toImage());
        });
    }
    // The same device keeps its camera, with its connections and chosen format, across `close` and
    // `open`.
    if (!camera_ || camera_->cameraDevice() != device) {
        delete camera_;
        camera_ = new QCamera(device);
        capture_->setCamera(camera_);
        QObject::connect(camera_, &QCamera::activeChanged, camera_, [this](bool active) {
            if (active && events_.opened) events_.opened(CameraStartResult::running);
        });
        QObject::connect(camera_, &QCamera::errorOccurred, camera_, [this](QCamera::Error, const QString&) {
            if (events_.opened) events_.opened(CameraStartResult::noInput);
        });
        // A mirror a few centimetres wide needs no more than VGA at 30 frames a second.
        const QList<QCameraFormat> formats = device.videoFormats();
        std::vector<CaptureFormat> offered;
        for (const QCameraFormat& format : formats)
            offered.push_back({format.resolution(), format.minFrameRate(), format.maxFrameRate()});
        // With no usable format the choice is -1 and the camera keeps its own default.
        if (const int chosen = chooseCaptureFormat(offered); chosen >= 0) camera_->setCameraFormat(formats[chosen]);
    }
    camera_->start();
    // A camera that is already active emits no `activeChanged`, so the answer has to come from
    // here.
    if (camera_->isActive() && events_.opened) events_.opened(CameraStartResult::running);
}

void QtCaptureBackend::close() {
    if (camera_) camera_->stop();
}

void QtCaptureBackend::tearDown() {
    // The pointers are cleared because the destructor calls this again; deleting null then does
    // nothing.
    delete camera_;
    camera_ = nullptr;
    delete capture_;
    capture_ = nullptr;
    delete sink_;
    sink_ = nullptr;
}

} // namespace tw
