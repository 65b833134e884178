/*
 * Tests the camera that does its device work on a thread of its own, and the choice of capture
 * format. Most tests use a fake backend: a start reaches its open on the worker thread, and its
 * answer and picture come back through the main thread, which therefore has to process events
 * before a result can be seen. Semaphores hold an opening at a known point so that a stop can be
 * placed in the middle of it, and a manual queue lets the answer timeout pass without real
 * waiting. The last test sends real frames through a V4L2 loopback device.
 */
#include "monitors/webcam_manager.h"
#include "platform/camera/qt_capture_backend.h"
#include "platform/capture_format.h"
#include "platform/manual_main_queue.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/qt/threaded_camera.h"
#include "support/child_services.h"

#include <QCameraDevice>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <set>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace tw {
namespace {

// A capture backend that notes the threads it is called on; its opening can
// be held until the test lets it finish.
class FakeBackend final : public CaptureBackend {
public:
    // Kept for open, which calls these from whatever thread it runs on.
    void setEvents(Events e) override { events = std::move(e); }
    QVariant defaultDevice() override { return device; }
    bool mayOpen(const QVariant&) override {
        note(QStringLiteral("mayOpen"));
        return allowed;
    }
    // The order matters to the tests: the call is noted and announced through entered before it
    // may block on gate, so a test that has acquired entered knows the opening is under way. The
    // answer goes out before the picture.
    void open(const QVariant&) override {
        note(QStringLiteral("open"));
        entered.release();
        if (hold) gate.acquire();
        if (silent) return;
        events.opened(CameraStartResult::running);
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::green);
        events.frame(picture);
    }
    void close() override { note(QStringLiteral("close")); }
    void tearDown() override { note(QStringLiteral("tearDown")); }

    // Returns a copy made under the lock, since the worker may be adding a call while the test
    // reads.
    QStringList calls() {
        QMutexLocker locker(&lock);
        return calls_;
    }
    std::set<QThread*> threads() {
        QMutexLocker locker(&lock);
        return threads_;
    }

    Events events;
    // Read on the main thread only.
    QVariant device = QStringLiteral("/dev/video-fake");
    // These switches are atomic because the test sets them while the camera's thread may be
    // reading them.
    std::atomic<bool> allowed{true};
    std::atomic<bool> hold{false};
    // Opens and never answers.
    std::atomic<bool> silent{false};
    // Both start at zero. entered gains one for each opening begun; each release of gate lets one
    // held opening go on, and a later one blocks again while hold is set.
    QSemaphore entered, gate;

private:
    // Call and thread are stored under one lock. Threads form a set, so many calls from one thread
    // leave a single entry.
    void note(const QString& call) {
        QMutexLocker locker(&lock);
        calls_ << call;
        threads_.insert(QThread::currentThread());
    }
    QMutex lock;
    QStringList calls_;
    std::set<QThread*> threads_;
};

// The threaded camera with a fake backend; it says there is a camera,
// which the fake device folder cannot.
class ThreadedCameraTest : public ::testing::Test, public Camera {
protected:
    // The camera takes ownership of the backend, and the reference only lets the tests reach it.
    // The members it is built from are declared before it, so they exist when it is constructed
    // and outlive it.
    ThreadedCameraTest()
        : backend(*new FakeBackend), camera(queue, std::unique_ptr<CaptureBackend>(&backend), devices.path()) {}

    void setHandlers(Handlers h) override { camera.setHandlers(std::move(h)); }
    bool hasDevice() const override { return true; }
    CameraAuthorization authorization() const override { return camera.authorization(); }
    void requestAccess(std::function<void(bool)> done) override { camera.requestAccess(std::move(done)); }
    void start(std::function<void(CameraStartResult)> done) override { camera.start(std::move(done)); }
    void stop() override { camera.stop(); }
    QImage latestFrame() const override { return camera.latestFrame(); }

    QTemporaryDir devices;
    ManualMainQueue queue;
    FakeBackend& backend;
    ThreadedCamera camera;
};

TEST_F(ThreadedCameraTest, OpensOnItsOwnThreadAndAnswersOnTheMainThread) {
    // Set before the start; otherwise the opening could run to its end before the test looks.
    backend.hold = true;
    QThread* answeredOn = nullptr;
    QThread* frameOn = nullptr;
    camera.setHandlers({{}, [&] { frameOn = QThread::currentThread(); }});
    std::optional<CameraStartResult> result;
    camera.start([&](CameraStartResult r) {
        result = r;
        answeredOn = QThread::currentThread();
    });
    // This wait blocks the main thread without processing events, so it succeeds only if the
    // opening begins without the main thread's help.
    ASSERT_TRUE(backend.entered.tryAcquire(1, 5000));
    // The device is still opening, and the main thread is not held up by it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(result);
    EXPECT_TRUE(camera.latestFrame().isNull());

    backend.gate.release();
    // Waits for both, because the answer and the picture are reported through separate callbacks.
    ASSERT_TRUE(test::waitFor([&] { return result && frameOn; }, 5));
    EXPECT_EQ(*result, CameraStartResult::running);
    EXPECT_EQ(answeredOn, QThread::currentThread());
    EXPECT_EQ(frameOn, QThread::currentThread());
    EXPECT_EQ(camera.latestFrame().pixelColor(2, 2), QColor(Qt::green));
    EXPECT_EQ(camera.authorization(), CameraAuthorization::authorized);
    // One entry means that every backend call so far came from the same thread; the next check
    // shows that it is not the main one.
    const std::set<QThread*> used = backend.threads();
    ASSERT_EQ(used.size(), 1u);
    EXPECT_NE(*used.begin(), QThread::currentThread());
}

TEST_F(ThreadedCameraTest, AStopWhileTheDeviceOpensLeavesTheCameraOff) {
    WebcamManager manager(*this);
    backend.hold = true;
    manager.start();
    // Access is asked first, so the main thread has to turn for the opening to begin.
    ASSERT_TRUE(test::waitFor([&] { return backend.entered.tryAcquire(); }, 5));
    // The stop is given while the worker is still held inside open, so the close can only run
    // after gate is released. By then the backend has also sent its answer and a picture.
    manager.stop();
    backend.gate.release();
    ASSERT_TRUE(test::waitFor([&] { return backend.calls().endsWith(QStringLiteral("close")); }, 5));
    // The opening's answer went out before the close ran; let it arrive.
    QCoreApplication::processEvents();
    // Access asked, the node checked, the opening, then the stop behind it.
    EXPECT_EQ(backend.calls().join(' '), QStringLiteral("mayOpen mayOpen open close"));
    EXPECT_FALSE(manager.isRunning());
    EXPECT_TRUE(camera.latestFrame().isNull()) << "a picture of the stopped session is dropped";
}

// A refused opening (a node the user may not open now) holds for that
// mirror session; the next one tries the device again.
TEST_F(ThreadedCameraTest, ARefusedOpeningIsTriedAgainAtTheNextSession) {
    WebcamManager manager(*this);
    manager.start();
    ASSERT_TRUE(test::waitFor([&] { return manager.isRunning(); }, 5));
    manager.stop();

    backend.allowed = false;
    manager.start();
    ASSERT_TRUE(test::waitFor([&] { return manager.authorizationStatus() == CameraAuthorization::denied; }, 5));
    EXPECT_FALSE(manager.isRunning());
    // Ends the refused session, so that the next start is a new one and asks the backend again.
    manager.stop();

    backend.allowed = true;
    manager.start();
    ASSERT_TRUE(test::waitFor([&] { return manager.isRunning(); }, 5));
    EXPECT_EQ(manager.authorizationStatus(), CameraAuthorization::authorized);
}

// The wait is the main queue's, armed only once the device is open and
// still silent, and dropped by an answer or a stop.
TEST_F(ThreadedCameraTest, ADeviceThatNeverAnswersGivesNoInputAfterItsTime) {
    backend.silent = true;
    std::optional<CameraStartResult> result;
    camera.start([&](CameraStartResult r) { result = r; });
    ASSERT_TRUE(test::waitFor([&] { return queue.pendingCount() == 1; }, 5)) << "the wait is armed once the device is open";
    // Time here is the queue's own: it stops 0.1 seconds short of the limit, and the second
    // advance below covers exactly the rest.
    queue.advance(ThreadedCamera::answerTimeout - 0.1);
    // Gives an answer sent too early the chance to arrive, so the check after it means something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(result);
    queue.advance(0.1);
    ASSERT_TRUE(test::waitFor([&] { return result.has_value(); }, 5));
    EXPECT_EQ(*result, CameraStartResult::noInput);

    camera.start([](CameraStartResult) {});
    ASSERT_TRUE(test::waitFor([&] { return queue.pendingCount() == 1; }, 5));
    // The count is checked right after this call with no events processed between, so the wait has
    // to be dropped inside stop itself.
    camera.stop();
    EXPECT_EQ(queue.pendingCount(), 0) << "a stop drops the wait";

    backend.silent = false;
    // The first session left noInput here; without the reset the wait below would end at once on
    // that old value.
    result.reset();
    camera.start([&](CameraStartResult r) { result = r; });
    ASSERT_TRUE(test::waitFor([&] { return result.has_value(); }, 5));
    EXPECT_EQ(*result, CameraStartResult::running);
    EXPECT_EQ(queue.pendingCount(), 0) << "a device that answers at once needs no wait";
}

TEST_F(ThreadedCameraTest, WithoutACameraNothingIsGranted) {
    // An invalid variant stands for no device. The request must still be answered, with false, and
    // without asking the backend about a node.
    backend.device = QVariant();
    std::optional<bool> granted;
    camera.requestAccess([&](bool g) { granted = g; });
    ASSERT_TRUE(test::waitFor([&] { return granted.has_value(); }, 5));
    EXPECT_FALSE(*granted);
    EXPECT_FALSE(backend.calls().contains(QStringLiteral("mayOpen")));
}

TEST(CaptureFormatChoice, TakesVgaOrTheSmallestWithAtLeast480LinesAt30OrLess) {
    // Each format is a size followed by its lowest and highest frame rate.
    const CaptureFormat vga{{640, 480}, 5, 30}, vga60{{640, 480}, 60, 60}, hd{{1280, 720}, 5, 30},
        fullHd{{1920, 1080}, 5, 30}, wide480{{848, 480}, 5, 30}, small{{320, 240}, 5, 30}, qvga{{352, 288}, 5, 30},
        hdFast{{1280, 720}, 5, 60}, hd15{{1280, 720}, 5, 15};
    struct Case {
        const char* name;
        std::vector<CaptureFormat> formats;
        int expected;
    };
    // The expected number is an index into the list, or -1 for an empty one. With 1080, 720 and
    // 480 lines, 848 × 480 is the smallest that has enough, so index 2. With 240 and 288 lines
    // none has, so the larger one at index 1 wins. Among three formats of 1280 × 720, 60 is over
    // the limit and 15 is further from 30 than 30 itself, so index 2.
    for (const Case& c : {
             Case{"VGA among others", {fullHd, hd, vga, small}, 2},
             Case{"VGA only at 60 is passed over", {vga60, hd}, 1},
             Case{"smallest with 480 lines", {fullHd, hd, wide480}, 2},
             Case{"none with 480 lines: the largest", {small, qvga}, 1},
             Case{"of one size, up to 30 a second and nearest it", {hdFast, hd15, hd}, 2},
             Case{"only fast formats still give one", {vga60}, 0},
             Case{"none", {}, -1},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseCaptureFormat(c.formats), c.expected);
    }
}

// The first V4L2 loopback device, or "" when there is none.
QString loopbackDevice() {
    // Device nodes are neither regular files nor folders; QDir lists them only with the System
    // filter.
    for (const QString& name : QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System)) {
        const QString path = QStringLiteral("/dev/") + name;
        // Opening must not wait on a busy device, and the descriptor must not leak into child
        // processes. A node that cannot be opened is passed over.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        v4l2_capability caps{};
        // The driver name is read only if the query succeeded. The comparison covers the 13
        // characters of the text, so anything after them in the field is ignored.
        const bool loopback = ::ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0 &&
                              std::strncmp(reinterpret_cast<const char*>(caps.driver), "v4l2 loopback", 13) == 0;
        ::close(fd);
        if (loopback) return path;
    }
    return {};
}

// Writes a grey 640 × 480 picture into the loopback device 30 times a second.
class LoopbackProducer {
public:
    // If the opening or the format is refused, the object stays not ready and no thread is
    // started; the destructor still closes a descriptor that was opened.
    explicit LoopbackProducer(const QString& device) {
        fd_ = ::open(QFile::encodeName(device).constData(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0) return;
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
        format.fmt.pix.width = 640;
        format.fmt.pix.height = 480;
        format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
        format.fmt.pix.field = V4L2_FIELD_NONE;
        // YUYV stores two pixels in four bytes, so a row takes 640 * 2 = 1280 bytes and the
        // picture 1280 * 480 = 614400.
        format.fmt.pix.bytesperline = 640 * 2;
        format.fmt.pix.sizeimage = 640 * 480 * 2;
        if (::ioctl(fd_, VIDIOC_S_FMT, &format) != 0) return;
        ready_ = true;
        writer_ = std::thread([this] {
            // With 0x80 in every byte the brightness is medium and both colour parts are neutral,
            // which gives grey.
            const QByteArray frame(640 * 480 * 2, char(0x80));
            while (!done_) {
                // A failed write ends the thread for good; it is not tried again.
                if (::write(fd_, frame.constData(), size_t(frame.size())) < 0) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(33));
            }
        });
    }
    // The order is needed: the flag ends the loop, the join waits for a write or pause in
    // progress, and only then is the descriptor closed, so the writer never uses a closed one. A
    // thread that was not started is not joinable and is skipped.
    ~LoopbackProducer() {
        done_ = true;
        if (writer_.joinable()) writer_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    bool isReady() const { return ready_; }

private:
    int fd_ = -1;
    bool ready_ = false;
    // Set by the destroying thread and read by the writer, hence atomic.
    std::atomic<bool> done_{false};
    std::thread writer_;
};

// The QtMultimedia path against a real V4L2 device: a loopback device that
// this test feeds.
TEST(QtCaptureBackend, CapturesFromAV4l2LoopbackDevice) {
    const QString device = loopbackDevice();
    if (device.isEmpty()) GTEST_SKIP() << "no V4L2 loopback device here (load the v4l2loopback module to run this)";
    LoopbackProducer producer(device);
    ASSERT_TRUE(producer.isReady()) << "could not feed " << device.toStdString();
    if (QString::fromUtf8(QMediaDevices::defaultVideoInput().id()) != device)
        GTEST_SKIP() << "the default camera is not the loopback device " << device.toStdString();

    QtMainQueue queue;
    ThreadedCamera camera(queue, std::make_unique<QtCaptureBackend>());
    int frames = 0;
    // In place before the start, so that the first picture is counted too.
    camera.setHandlers({{}, [&] { ++frames; }});
    std::optional<CameraStartResult> result;
    camera.start([&](CameraStartResult r) { result = r; });
    ASSERT_TRUE(test::waitFor([&] { return result.has_value(); }, 10));
    EXPECT_EQ(*result, CameraStartResult::running);
    ASSERT_TRUE(test::waitFor([&] { return frames > 0; }, 10));
    EXPECT_EQ(camera.latestFrame().size(), QSize(640, 480));
    camera.stop();
    EXPECT_TRUE(camera.latestFrame().isNull());
}

} // namespace
} // namespace tw
