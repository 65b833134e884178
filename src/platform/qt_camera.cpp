/*
 * Runs the default camera through QtMultimedia on a separate thread. start picks the device,
 * raises session_ and queues an open for the worker, which builds the sink and capture session on
 * first use and reports back through a queued answer. Frames go from the sink to takeFrame, which
 * stores the latest one under frameLock_ and sends a notice to the main thread. The owner's atomic
 * session_ moves on at each start and stop; the worker's own copy names the session it last
 * opened, and frames pass only while both agree.
 */
#include "platform/qt_camera.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <cerrno>
#include <unistd.h>

namespace tw {

namespace detail {

// Lives on the camera thread; every call arrives there in order.
class CameraWorker : public QObject {
public:
    explicit CameraWorker(QtCamera& owner) : owner_(owner) {}

    void open(const QCameraDevice& device, quint64 session, std::function<void(CameraStartResult)> done) {
        finishPending(CameraStartResult::noInput);
        // V4L2 devices are files: a refused open is a refused permission.
        const QByteArray id = device.id();
        // Only a permission error counts as refused. With another error, such as a node that has
        // gone, opening goes on and the camera reports the failure itself.
        if (id.startsWith("/dev/") && ::access(id.constData(), R_OK | W_OK) != 0 && errno == EACCES) {
            done(CameraStartResult::refused);
            return;
        }
        if (!sink_) {
            sink_ = new QVideoSink(this);
            capture_ = new QMediaCaptureSession(this);
            capture_->setVideoSink(sink_);
            QObject::connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
                // Compared before toImage, so no conversion is spent on frames of a session that
                // has ended.
                if (session_ == owner_.session_.load()) owner_.takeFrame(frame.toImage());
            });
        }
        session_ = session;
        // The camera is kept across sessions and rebuilt only when the device differs, so its
        // signals are connected once for each QCamera.
        if (!camera_ || camera_->cameraDevice() != device) {
            delete camera_;
            camera_ = new QCamera(device, this);
            capture_->setCamera(camera_);
            QObject::connect(camera_, &QCamera::activeChanged, this, [this](bool active) {
                if (active) finishPending(CameraStartResult::running);
            });
            QObject::connect(camera_, &QCamera::errorOccurred, this,
                             [this](QCamera::Error, const QString&) { finishPending(CameraStartResult::noInput); });
        }
        // Stored before start, because activeChanged or errorOccurred may fire inside that call
        // and would find nothing to answer.
        pending_ = std::move(done);
        camera_->start();
        // A camera that is already active does not emit activeChanged again, so its state is
        // checked directly; without this the caller would wait for the timeout and get noInput.
        if (camera_->isActive()) {
            finishPending(CameraStartResult::running);
        } else if (pending_) {
            // A device that never answers still leaves the session "running".
            QTimer::singleShot(5000, this, [this, session] {
                // This timer is never cancelled, so it checks for itself. After start (1), stop
                // (2) and start (3), the timer of session 1 finds 3 and does nothing; if session 1
                // was answered in time, pending_ is empty and the call has no effect.
                if (session_ == session) finishPending(CameraStartResult::noInput);
            });
        }
    }

    void close() {
        finishPending(CameraStartResult::noInput);
        if (camera_) camera_->stop();
    }

    void tearDown() {
        // Cleared first, so signals raised while the camera is deleted cannot post an answer to an
        // owner that is going away.
        pending_ = {};
        delete camera_;
        camera_ = nullptr;
        delete capture_;
        capture_ = nullptr;
        delete sink_;
        sink_ = nullptr;
    }

private:
    void finishPending(CameraStartResult result) {
        if (auto done = std::exchange(pending_, {})) done(result);
    }

    QtCamera& owner_;
    QCamera* camera_ = nullptr;
    QMediaCaptureSession* capture_ = nullptr;
    QVideoSink* sink_ = nullptr;
    quint64 session_ = 0;
    std::function<void(CameraStartResult)> pending_;
};

} // namespace detail

QtCamera::QtCamera(QObject* parent)
    : QObject(parent), worker_(new detail::CameraWorker(*this)) {
    thread_.setObjectName(QStringLiteral("camera"));
    // Moved before the thread starts, and created without a parent because Qt refuses to move an
    // object that has one. deleteLater on finished then frees it.
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
    connect(&inputs_, &V4l2VideoInputs::changed, this, [this] {
        if (handlers_.devicesChanged) handlers_.devicesChanged();
    });
}

QtCamera::~QtCamera() {
    ++session_;
    QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->tearDown(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

bool QtCamera::hasDevice() const { return inputs_.hasCaptureDevice(); }

void QtCamera::requestAccess(std::function<void(bool granted)> done) {
    // Nothing to ask on X11: the device itself decides when it is opened.
    QMetaObject::invokeMethod(this, [done = std::move(done)] { done(true); }, Qt::QueuedConnection);
}

void QtCamera::start(std::function<void(CameraStartResult)> done) {
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    const quint64 session = ++session_;
    // The answer hops back to the main thread.
    auto answer = [this, done = std::move(done)](CameraStartResult result) {
        QMetaObject::invokeMethod(this, [this, done, result] {
            // A noInput result matches neither test and leaves the status as it was: a missing or
            // silent device says nothing about permission.
            if (result == CameraStartResult::running) status_ = CameraAuthorization::authorized;
            if (result == CameraStartResult::refused) status_ = CameraAuthorization::denied;
            done(result);
        }, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(worker_, [worker = worker_, device, session, answer] { worker->open(device, session, answer); },
                              Qt::QueuedConnection);
}

void QtCamera::stop() {
    // Raised at once, ahead of the queued close, so frames compared from here on no longer match
    // even though the device is still running.
    ++session_;
    QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->close(); }, Qt::QueuedConnection);
    QMutexLocker lock(&frameLock_);
    frame_ = QImage();
}

QImage QtCamera::latestFrame() const {
    QMutexLocker lock(&frameLock_);
    return frame_;
}

void QtCamera::takeFrame(const QImage& image) {
    if (image.isNull()) return;
    {
        QMutexLocker lock(&frameLock_);
        frame_ = image;
    }
    // The image is stored before this test, so when a notice is already on its way its handler
    // picks up this frame. Ten frames during one busy stretch of the main thread cause one call,
    // not ten.
    if (framePosted_.exchange(true)) return;
    QMetaObject::invokeMethod(this, [this] {
        framePosted_ = false;
        if (handlers_.frameArrived) handlers_.frameArrived();
    }, Qt::QueuedConnection);
}

} // namespace tw
