/*
 * Keeps a capture backend on its own thread and brings its answers and frames back to the main
 * thread. Each start takes a new session number and queues an open; the worker holds the callback
 * in pending_ until the backend answers, the time runs out, or a close or newer open ends the
 * wait. Answers travel back as queued calls, while frames are stored under a lock and announced by
 * a queued notice. stop also raises the number, so work from an earlier session can be told apart.
 * Worker state has no lock and belongs to the camera thread.
 */
#include "platform/qt/threaded_camera.h"

namespace tw {

namespace detail {

// Lives on the camera thread; every call arrives there in order.
class CameraWorker : public QObject {
public:
    CameraWorker(ThreadedCamera& owner, CaptureBackend& backend) : owner_(owner), backend_(backend) {}

    void open(const QVariant& device, quint64 session, std::function<void(CameraStartResult)> done) {
        finishPending(CameraStartResult::noInput);
        session_ = session;
        // Set before backend_.open, which may answer while it is still running; pending_ is then
        // empty afterwards and no timeout is requested.
        pending_ = std::move(done);
        if (!device.isValid()) return finishPending(CameraStartResult::noInput);
        if (!backend_.mayOpen(device)) return finishPending(CameraStartResult::refused);
        backend_.open(device);
        // A device that never answers still leaves the session "running".
        if (pending_) owner_.awaitAnswer(session);
    }
    void opened(CameraStartResult result) { finishPending(result); }
    void giveUp(quint64 session) {
        if (session_ == session) finishPending(CameraStartResult::noInput);
    }
    void frame(const QImage& image) { owner_.takeFrame(image, session_); }
    void close() {
        finishPending(CameraStartResult::noInput);
        backend_.close();
    }
    void tearDown() {
        // Dropped without an answer, since the owner is being destroyed and has no use for one.
        pending_ = {};
        backend_.tearDown();
    }

private:
    void finishPending(CameraStartResult result) {
        // Emptied before the call, so each callback runs at most once even when several answers
        // arrive or the callback leads back here.
        if (auto done = std::exchange(pending_, {})) done(result);
    }

    ThreadedCamera& owner_;
    CaptureBackend& backend_;
    quint64 session_ = 0;
    std::function<void(CameraStartResult)> pending_;
};

} // namespace detail

ThreadedCamera::ThreadedCamera(MainQueue& queue, std::unique_ptr<CaptureBackend> backend, QString deviceFolder,
                               QObject* parent)
    : QObject(parent), queue_(queue), backend_(std::move(backend)), inputs_(std::move(deviceFolder)),
      worker_(new detail::CameraWorker(*this, *backend_)) {
    // These call the worker directly, without a queue, so the backend has to raise them on the
    // camera thread.
    backend_->setEvents({[worker = worker_](CameraStartResult result) { worker->opened(result); },
                         [worker = worker_](const QImage& image) { worker->frame(image); }});
    thread_.setObjectName(QStringLiteral("camera"));
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
    connect(&inputs_, &V4l2VideoInputs::changed, this, [this] {
        if (handlers_.devicesChanged) handlers_.devicesChanged();
    });
}

ThreadedCamera::~ThreadedCamera() {
    ++session_;
    // Blocks until the backend is torn down on its own thread, after the work queued earlier,
    // while the members it uses still exist. Destroying the camera from the camera thread itself
    // would deadlock here.
    QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->tearDown(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

bool ThreadedCamera::hasDevice() const { return inputs_.hasCaptureDevice(); }

void ThreadedCamera::onCameraThread(std::function<void()> work) {
    QMetaObject::invokeMethod(worker_, std::move(work), Qt::QueuedConnection);
}

void ThreadedCamera::requestAccess(std::function<void(bool granted)> done) {
    const QVariant device = backend_->defaultDevice();
    onCameraThread([this, device, done = std::move(done)] {
        // No camera: nothing to grant.
        const bool granted = device.isValid() && backend_->mayOpen(device);
        QMetaObject::invokeMethod(this, [done, granted] { done(granted); }, Qt::QueuedConnection);
    });
}

void ThreadedCamera::start(std::function<void(CameraStartResult)> done) {
    const QVariant device = backend_->defaultDevice();
    const quint64 session = ++session_;
    // The answer hops back to the main thread.
    auto answer = [this, session, done = std::move(done)](CameraStartResult result) {
        QMetaObject::invokeMethod(this, [this, session, done, result] {
            // Only the current session may cancel the timeout. If start takes session 1 and stop
            // raises it to 2, the answer for 1 still reaches done but leaves answerDue_ alone.
            if (session == session_.load()) answerDue_.cancel();
            if (result == CameraStartResult::running) status_ = CameraAuthorization::authorized;
            // The node's rights can change (a seat's access list, a group): the next session asks again.
            if (result == CameraStartResult::refused) status_ = CameraAuthorization::notDetermined;
            done(result);
        }, Qt::QueuedConnection);
    };
    onCameraThread([worker = worker_, device, session, answer] { worker->open(device, session, answer); });
}

void ThreadedCamera::awaitAnswer(quint64 session) {
    // answerDue_ may be touched only on the main thread. This call is queued before any later
    // answer from the worker, so the timer is set first and then cancelled by that answer.
    QMetaObject::invokeMethod(this, [this, session] {
        if (session != session_.load()) return;
        answerDue_ = queue_.after(answerTimeout, [this, session] {
            onCameraThread([worker = worker_, session] { worker->giveUp(session); });
        });
    }, Qt::QueuedConnection);
}

void ThreadedCamera::stop() {
    ++session_;
    answerDue_.cancel();
    onCameraThread([worker = worker_] { worker->close(); });
    QMutexLocker lock(&frameLock_);
    frame_ = QImage();
}

QImage ThreadedCamera::latestFrame() const {
    QMutexLocker lock(&frameLock_);
    return frame_;
}

void ThreadedCamera::takeFrame(const QImage& image, quint64 session) {
    if (image.isNull() || session != session_.load()) return;
    {
        QMutexLocker lock(&frameLock_);
        frame_ = image;
    }
    if (framePosted_.exchange(true)) return;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the handler runs, so a frame that arrives during it posts a new notice.
        // Frames that come while a notice is still waiting only replace frame_, and the handler
        // sees the newest.
        framePosted_ = false;
        if (handlers_.frameArrived) handlers_.frameArrived();
    }, Qt::QueuedConnection);
}

} // namespace tw
