/*
 * Checks how cameras are found and when capture code is brought in. A temporary folder stands in
 * for the device folder, so plain files can come and go as video nodes without being real cameras.
 * The lazy camera is given a factory that counts its calls and hands out a fake, which the test
 * then drives by hand to follow access, start, frames and stop through the wrapper. The last test
 * loads the real camera module from its build folder.
 */
#include "monitors/webcam_manager.h"
#include "platform/camera/qt_capture_backend.h"
#include "platform/camera_module.h"
#include "platform/linux/v4l2_video_inputs.h"
#include "platform/manual_main_queue.h"
#include "platform/qt/lazy_camera.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/qt/threaded_camera.h"
#include "support/child_services.h"
#include "support/fake_camera.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tw {
namespace {

// The kernel lists each mapped file by path in this map, so part of a library's file name is
// enough to find it. A map that cannot be opened gives false.
bool mapped(const QByteArray& library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// A failed ASSERT returns from this helper only; the calling test carries on with its failure
// recorded.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Nodes coming and going in the device folder are followed; a node that is
// not a capture device (here a plain file) never counts as a camera.
TEST(V4l2VideoInputs, FollowsVideoNodesAndCountsOnlyCaptureDevices) {
    QTemporaryDir dev;
    V4l2VideoInputs inputs(dev.path());
    QSignalSpy changes(&inputs, &V4l2VideoInputs::changed);
    EXPECT_FALSE(inputs.hasCaptureDevice());

    touch(dev.filePath(QStringLiteral("video0")));
    ASSERT_TRUE(test::waitFor([&] { return changes.count() == 1; }, 5));
    EXPECT_FALSE(inputs.hasCaptureDevice());

    touch(dev.filePath(QStringLiteral("hidraw0")));
    // The removal is the second change. Had hidraw0 counted too, the total would end at 3.
    QFile::remove(dev.filePath(QStringLiteral("video0")));
    ASSERT_TRUE(test::waitFor([&] { return changes.count() == 2; }, 5));
    // The condition is never true, so this just lets events run for 0.3 seconds and gives a
    // surplus signal time to show.
    test::waitFor([] { return false; }, 0.3);
    EXPECT_EQ(changes.count(), 2) << "other devices are not video inputs";

    EXPECT_FALSE(isVideoCaptureNode(QStringLiteral("/dev/null")));
    EXPECT_FALSE(isVideoCaptureNode(dev.filePath(QStringLiteral("gone"))));
}

// Asking whether there is a camera loads no media framework: that waits for
// the first session.
TEST(QtCameraAdapter, AnsweringWhetherThereIsACameraLoadsNoMediaFramework) {
    QtMainQueue queue;
    ThreadedCamera camera(queue, std::make_unique<QtCaptureBackend>());
    WebcamManager manager(camera);
    EXPECT_EQ(manager.hasCamera(), camera.hasDevice());
    // Read after the questions above, since it is their side effects that are being checked.
    EXPECT_FALSE(mapped("libgstreamer-1.0"));
}

// Until a session is wanted the capture camera is not made; once made, its
// pictures reach the manager. A camera that cannot be made leaves sessions
// without a picture.
TEST(LazyCamera, MakesTheCaptureCameraOnTheFirstSessionOnly) {
    QTemporaryDir dev;
    int loads = 0;
    // Not owned: the fake belongs to the lazy camera, and this pointer is null until the factory
    // has run.
    test::FakeCamera* made = nullptr;
    ManualMainQueue queue;
    LazyCamera camera(
        queue,
        [&]() -> std::unique_ptr<Camera> {
            ++loads;
            auto fake = std::make_unique<test::FakeCamera>();
            made = fake.get();
            return fake;
        },
        dev.path());
    {
        // The manager is gone before the test puts its own handlers on the same camera below.
        WebcamManager manager(camera);
        EXPECT_FALSE(manager.hasCamera());
    }
    EXPECT_EQ(loads, 0) << "asking about devices makes no capture camera";
    int frames = 0;
    // Set while no capture camera exists yet. The frame counted further down shows that they still
    // reach the one made later.
    camera.setHandlers({{}, [&] { ++frames; }});

    bool granted = false;
    camera.requestAccess([&](bool g) { granted = g; });
    ASSERT_EQ(loads, 1);
    made->answerAccess(true);
    EXPECT_TRUE(granted);
    EXPECT_EQ(camera.authorization(), CameraAuthorization::authorized);
    std::optional<CameraStartResult> result;
    camera.start([&](CameraStartResult r) { result = r; });
    made->finishStart();
    EXPECT_EQ(result, CameraStartResult::running);
    made->deliver(QImage(4, 4, QImage::Format_RGB32));
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(camera.latestFrame().size(), QSize(4, 4));
    camera.stop();
    EXPECT_EQ(made->stops, 1);
    // A second session after a stop uses the camera already made, so the count stays at 1.
    camera.start([](CameraStartResult) {});
    EXPECT_EQ(loads, 1);
}

TEST(LazyCamera, WithoutItsModuleASessionRunsWithoutAPicture) {
    QTemporaryDir dev;
    ManualMainQueue queue;
    // The factory returns a null pointer, as when no capture camera can be made.
    LazyCamera camera(queue, [] { return std::unique_ptr<Camera>(); }, dev.path());
    std::optional<CameraStartResult> result;
    camera.start([&](CameraStartResult r) { result = r; });
    EXPECT_FALSE(result) << "answered on the queue's turn, never inside the call";
    queue.runPending();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, CameraStartResult::noInput);
    EXPECT_TRUE(camera.latestFrame().isNull());
    camera.stop();
}

TEST(CameraModule, LoadsFromItsFolderAndSaysWhyWhenMissing) {
    QtMainQueue queue;
    QString error;
    EXPECT_NE(loadCameraModule(QStringLiteral(TW_CAMERA_MODULE_DIR), queue, &error), nullptr) << qPrintable(error);
    QTemporaryDir empty;
    EXPECT_EQ(loadCameraModule(empty.path(), queue, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace tw
