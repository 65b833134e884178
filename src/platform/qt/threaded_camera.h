#pragma once

#include "platform/camera.h"
#include "platform/capture_backend.h"
#include "platform/linux/v4l2_video_inputs.h"
#include "platform/main_queue.h"

#include <QMutex>
#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

namespace tw {

namespace detail {
class CameraWorker;
}

// A camera whose backend lives on a thread of its own, so that opening and
// closing the device never blocks the main thread; starts and stops reach
// it in order. There is no permission store on plain X11: access is granted
// when the device's node may be opened, and a refused opening holds for
// that session only, so the next one asks again. Whether there is a camera
// is read from the kernel's device nodes.
class ThreadedCamera final : public QObject, public Camera {
    Q_OBJECT
public:
    ThreadedCamera(MainQueue& queue, std::unique_ptr<CaptureBackend> backend,
                   QString deviceFolder = QStringLiteral("/dev"), QObject* parent = nullptr);
    ~ThreadedCamera() override;

    void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
    bool hasDevice() const override;
    CameraAuthorization authorization() const override { return status_; }
    void requestAccess(std::function<void(bool granted)> done) override;
    void start(std::function<void(CameraStartResult)> done) override;
    void stop() override;
    QImage latestFrame() const override;

    // How long an opened device may take to give its first answer; it gives
    // "no input" after that.
    static constexpr Seconds answerTimeout = 5;

private:
    friend class detail::CameraWorker;
    // From the camera thread.
    void takeFrame(const QImage& image, quint64 session);
    // From the camera thread: the device of `session` is open and has not
    // answered yet.
    void awaitAnswer(quint64 session);
    // Runs `work` on the camera thread.
    void onCameraThread(std::function<void()> work);

    MainQueue& queue_;
    Handlers handlers_;
    std::unique_ptr<CaptureBackend> backend_;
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
    // Main thread only.
    TimerToken answerDue_;
};

} // namespace tw
