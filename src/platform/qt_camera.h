#pragma once

#include "platform/camera.h"
#include "platform/v4l2_video_inputs.h"

#include <QCameraDevice>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <atomic>

namespace tw {

namespace detail {
class CameraWorker;
}

// The default video input through QtMultimedia: a QCamera in a capture
// session with a video sink, all living on a thread of their own so that
// opening and closing the device never blocks the main thread. There is no
// permission store on plain X11: access counts as granted once the device
// opens, and as denied when opening it is refused. Until a session starts,
// the devices are read from the kernel, so an unused camera costs no media
// framework in memory.
class QtCamera final : public QObject, public Camera {
    Q_OBJECT
public:
    explicit QtCamera(QObject* parent = nullptr);
    ~QtCamera() override;

    void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
    bool hasDevice() const override;
    CameraAuthorization authorization() const override { return status_; }
    void requestAccess(std::function<void(bool granted)> done) override;
    void start(std::function<void(CameraStartResult)> done) override;
    void stop() override;
    QImage latestFrame() const override;

private:
    friend class detail::CameraWorker;
    // From the sink's thread.
    void takeFrame(const QImage& image);

    Handlers handlers_;
    V4l2VideoInputs inputs_;
    CameraAuthorization status_ = CameraAuthorization::notDetermined;
    QThread thread_;
    detail::CameraWorker* worker_;
    mutable QMutex frameLock_;
    QImage frame_;
    // Set while a frame notice is on its way to the main thread.
    std::atomic<bool> framePosted_{false};
    // Frames of a session that was stopped are dropped.
    std::atomic<quint64> session_{0};
};

} // namespace tw
