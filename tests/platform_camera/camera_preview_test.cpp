/*
 * Checks the mirror picture by its pixels. Two-coloured frames are painted straight onto a green
 * canvas, then sent through a fake camera, the webcam manager and a hosted view, where a
 * left-right swap or an unpainted edge shows as the wrong colour. The same host counts repaint
 * requests, so frames of a running session can be told from frames after a stop. The last test
 * runs the real capture backend and accepts a machine with no camera or with access denied.
 */
#include "monitors/webcam_manager.h"
#include "platform/camera/qt_capture_backend.h"
#include "platform/manual_main_queue.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/qt/threaded_camera.h"
#include "support/child_services.h"
#include "support/fake_camera.h"
#include "support/test_host.h"
#include "views/camera_preview.h"

#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tw {
namespace {

// Left half red, right half blue, as the camera sees it.
QImage halves(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    // The blue part takes what the halving leaves over: at a width of 5, red gets 2 columns and
    // blue 3, so no column stays unpainted.
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

// Green occurs in neither half of the test frame, so a green pixel afterwards is one the painting
// did not touch.
QImage canvas(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    return image;
}

TEST(CameraPreview, DrawsTheFrameMirroredAndFillingItsRect) {
    struct Case {
        QRectF rect;
        QSize frame;
    };
    // The shapes miss the frame's proportions in both directions: a 64 × 48 frame is wider than
    // the square and narrower than 200 × 50, and the upright 48 × 64 frame is wider than 60 × 120.
    for (const Case& c : {Case{{10, 10, 100, 100}, {64, 48}}, Case{{4, 20, 200, 50}, {64, 48}},
                          Case{{5, 5, 60, 120}, {48, 64}}}) {
        QImage out = canvas(220, 140);
        QPainter painter(&out);
        paintMirroredFill(painter, c.rect, halves(c.frame.width(), c.frame.height()));
        painter.end();
        const QRect r = c.rect.toRect();
        // Mirrored: what was on the camera's left shows on the right.
        EXPECT_EQ(QColor(out.pixel(r.left() + 1, r.top() + 1)), QColor(Qt::blue)) << r.width() << "x" << r.height();
        EXPECT_EQ(QColor(out.pixel(r.right() - 1, r.bottom() - 1)), QColor(Qt::red));
        // Filled to every corner, and nothing outside.
        EXPECT_NE(QColor(out.pixel(r.right() - 1, r.top() + 1)), QColor(Qt::green));
        EXPECT_NE(QColor(out.pixel(r.left() + 1, r.bottom() - 1)), QColor(Qt::green));
        EXPECT_EQ(QColor(out.pixel(r.left() - 2, r.center().y())), QColor(Qt::green));
        // QRect's right() is the last column inside: for the first case 10 + 100 - 1 = 109, so
        // column 112 is read. The limit of 219 keeps the read on the 220-wide canvas.
        EXPECT_EQ(QColor(out.pixel(std::min(r.right() + 3, 219), r.center().y())), QColor(Qt::green));
    }
}

TEST(CameraPreview, ShowsBlackWithoutAPictureAndRepaintsOnlyOnNewFrames) {
    ManualMainQueue queue;
    test::FakeCamera camera;
    WebcamManager manager(camera);
    ui::TestHost host(queue, [&](ui::BuildContext&) { return cameraPreview(manager).testTag("mirror"); }, {80, 60});
    QSignalSpy repaints(&host.host(), &ui::ViewHost::needsDisplay);
    repaintOnCameraFrames(manager, host.host());

    QImage idle = host.host().renderImage();
    EXPECT_EQ(QColor(idle.pixel(40, 30)), QColor(Qt::black));

    manager.start();
    camera.finishStart();
    // Counted after the start, so that repaints the start itself may cause are left out and the
    // frame must add exactly one.
    const int before = repaints.count();
    camera.deliver(halves(8, 6));
    EXPECT_EQ(repaints.count(), before + 1);
    QImage live = host.host().renderImage();
    // The 8 × 6 frame has the proportions of the 80 × 60 view, so it fits at ten times its size;
    // columns 5 and 75 lie well inside the two halves.
    EXPECT_EQ(QColor(live.pixel(5, 30)), QColor(Qt::blue));
    EXPECT_EQ(QColor(live.pixel(75, 30)), QColor(Qt::red));

    manager.stop();
    const int stopped = repaints.count();
    // The fake is told to deliver although it was stopped, like a frame that was already on its
    // way.
    camera.deliver(halves(8, 6));
    EXPECT_EQ(repaints.count(), stopped) << "no repaints for a stopped camera";
    EXPECT_EQ(QColor(host.host().renderImage().pixel(5, 30)), QColor(Qt::black));
}

// The real adapter on this machine: without a camera it says so and the
// frame path is skipped.
TEST(QtCameraAdapter, ReportsWhetherThereIsACamera) {
    QtMainQueue queue;
    ThreadedCamera camera(queue, std::make_unique<QtCaptureBackend>());
    WebcamManager manager(camera);
    if (!camera.hasDevice()) {
        EXPECT_FALSE(manager.hasCamera());
        manager.start();
        EXPECT_FALSE(manager.isRunning());
        EXPECT_FALSE(manager.hasCamera());
        GTEST_SKIP() << "no camera on this machine: the frame path is not tried";
    }
    manager.start();
    // Either outcome ends the wait, because a machine with a camera may still refuse access to it.
    ASSERT_TRUE(test::waitFor([&] { return manager.isRunning() || manager.authorizationStatus() == CameraAuthorization::denied; }, 10));
    manager.stop();
    EXPECT_FALSE(manager.isRunning());
}

} // namespace
} // namespace tw
