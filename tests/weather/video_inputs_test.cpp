#include "monitors/webcam_manager.h"
#include "platform/qt_camera.h"
#include "platform/v4l2_video_inputs.h"
#include "support/child_services.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tw {
namespace {

bool mapped(const QByteArray& library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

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
    QFile::remove(dev.filePath(QStringLiteral("video0")));
    ASSERT_TRUE(test::waitFor([&] { return changes.count() == 2; }, 5));
    test::waitFor([] { return false; }, 0.3);
    EXPECT_EQ(changes.count(), 2) << "other devices are not video inputs";

    EXPECT_FALSE(isVideoCaptureNode(QStringLiteral("/dev/null")));
    EXPECT_FALSE(isVideoCaptureNode(dev.filePath(QStringLiteral("gone"))));
}

// Asking whether there is a camera loads no media framework: that waits for
// the first session.
TEST(QtCameraAdapter, AnsweringWhetherThereIsACameraLoadsNoMediaFramework) {
    QtCamera camera;
    WebcamManager manager(camera);
    EXPECT_EQ(manager.hasCamera(), camera.hasDevice());
    EXPECT_FALSE(mapped("libgstreamer-1.0"));
}

} // namespace
} // namespace tw
