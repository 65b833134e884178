/*
 * Drives the camera shared by several panes through a fake whose starts and access questions
 * finish when the test says so. start() and stop() count the showing panes: the first start opens
 * the device and the last stop closes it. The count survives unplugging, so a camera that comes
 * back is started again without a new start(). Access is tracked beside the session, and a missing
 * device leaves it unasked.
 */
#include "monitors/webcam_manager.h"
#include "support/fake_camera.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tw {
namespace {

using test::FakeCamera;

class WebcamFixture : public ::testing::Test {
protected:
    FakeCamera camera;
    // Needs the camera at construction, so it must stay declared after it.
    WebcamManager manager{camera};
};

TEST_F(WebcamFixture, CountsStartsAndStopsPerShowingPane) {
    manager.start();
    manager.start(); // a second notch opens on another screen
    EXPECT_EQ(camera.starts, 1);
    // The fake leaves a start pending until this call reports its result.
    camera.finishStart();
    EXPECT_TRUE(manager.isRunning());
    EXPECT_EQ(manager.authorizationStatus(), CameraAuthorization::authorized);

    manager.stop();
    EXPECT_TRUE(manager.isRunning()) << "the other pane still shows";
    EXPECT_EQ(camera.stops, 0);
    manager.stop();
    EXPECT_FALSE(manager.isRunning());
    EXPECT_EQ(camera.stops, 1);
    manager.stop(); // more stops than starts change nothing
    EXPECT_EQ(camera.stops, 1);
    EXPECT_EQ(manager.showingPanes(), 0);

    // One start is enough to open the camera again. Had the extra stop taken the count to -1, this
    // start would only bring it back to 0.
    manager.start();
    EXPECT_EQ(camera.starts, 2);
}

TEST_F(WebcamFixture, AStopDuringAPendingStartLeavesTheCameraOff) {
    QSignalSpy changed(&manager, &WebcamManager::changed);
    manager.start();
    manager.stop();
    EXPECT_EQ(camera.stops, 1) << "queued behind the start";
    // The start completes when no pane shows any more; its late success must neither mark the
    // session as running nor send a change signal.
    camera.finishStart();
    EXPECT_FALSE(manager.isRunning());
    EXPECT_EQ(changed.count(), 0);

    // A new start after that runs normally.
    manager.start();
    EXPECT_EQ(camera.starts, 2);
    camera.finishStart();
    EXPECT_TRUE(manager.isRunning());
}

TEST_F(WebcamFixture, WithoutACameraNothingRuns) {
    camera.device = false;
    // A manager of its own, built after the device was removed, so that it finds no camera from
    // the beginning.
    WebcamManager noCamera(camera);
    EXPECT_FALSE(noCamera.hasCamera());
    noCamera.start();
    EXPECT_EQ(camera.starts, 0);
    EXPECT_FALSE(noCamera.isRunning());
    EXPECT_FALSE(noCamera.hasCamera());
}

// "Grant camera access" on a machine without a camera grants nothing and
// refuses nothing: access stays unasked until a camera is plugged in.
TEST_F(WebcamFixture, WithoutACameraAccessIsNeitherGrantedNorDenied) {
    camera.device = false;
    camera.status = CameraAuthorization::notDetermined;
    WebcamManager noCamera(camera);
    // Optional, so that a callback that never ran differs from one that answered false.
    std::optional<bool> answer;
    noCamera.requestAccessIfNeeded([&](bool granted) { answer = granted; });
    EXPECT_EQ(answer, false);
    EXPECT_TRUE(camera.accessRequests.empty());
    EXPECT_EQ(noCamera.authorizationStatus(), CameraAuthorization::notDetermined);
    EXPECT_FALSE(noCamera.hasCamera());
    noCamera.start();
    EXPECT_TRUE(camera.accessRequests.empty());
    EXPECT_EQ(noCamera.authorizationStatus(), CameraAuthorization::notDetermined);

    // Unplugged while asked: the answer says nothing about access.
    camera.device = true;
    // An empty callback is allowed; with a device present the question now goes out.
    noCamera.requestAccessIfNeeded({});
    ASSERT_EQ(camera.accessRequests.size(), 1u);
    camera.device = false;
    // Taking the list out first leaves an empty one for any request made during the callback. The
    // answer is given by hand so that camera.status stays notDetermined: this false comes from the
    // missing device.
    auto pending = std::exchange(camera.accessRequests, {});
    pending.front()(false);
    EXPECT_EQ(noCamera.authorizationStatus(), CameraAuthorization::notDetermined);
    EXPECT_FALSE(noCamera.hasCamera());
}

TEST_F(WebcamFixture, ACameraThatGoesAwayStopsTheSessionAndComesBackWhenPlugged) {
    manager.start();
    camera.finishStart();
    camera.deliver(QImage(4, 3, QImage::Format_RGB32));
    EXPECT_FALSE(manager.latestFrame().isNull());

    // Unplugging ends the session but leaves the pane counted, which is why plugging in below
    // starts the camera by itself.
    camera.plug(false);
    EXPECT_FALSE(manager.hasCamera());
    EXPECT_FALSE(manager.isRunning());
    EXPECT_EQ(camera.stops, 1);
    EXPECT_TRUE(manager.latestFrame().isNull()) << "no picture of a session that stopped";

    camera.plug(true);
    EXPECT_TRUE(manager.hasCamera());
    EXPECT_EQ(camera.starts, 2) << "the pane still shows";
    camera.finishStart();
    EXPECT_TRUE(manager.isRunning());
}

TEST_F(WebcamFixture, PermissionIsAskedOnceAndARefusalRunsNothing) {
    camera.status = CameraAuthorization::notDetermined;
    manager.start();
    ASSERT_EQ(camera.accessRequests.size(), 1u);
    // The start waits for this answer, and a refusal drops it before the camera is touched.
    camera.answerAccess(false);
    EXPECT_EQ(manager.authorizationStatus(), CameraAuthorization::denied);
    EXPECT_EQ(camera.starts, 0);
    manager.stop();
    manager.start();
    EXPECT_EQ(camera.accessRequests.size(), 0u) << "denied is not asked again";
    EXPECT_EQ(camera.starts, 0);
}

TEST_F(WebcamFixture, AnOpeningRefusedByTheDeviceIsDeniedUntilTheNextSession) {
    manager.start();
    // Access was there and the opening itself failed, so this denial holds for the current
    // session, unlike the user's refusal in the test above.
    camera.finishStart(CameraStartResult::refused);
    EXPECT_FALSE(manager.isRunning());
    EXPECT_EQ(manager.authorizationStatus(), CameraAuthorization::denied);

    manager.stop();
    // The count went to 0 and back to 1, which makes this a new session.
    manager.start();
    ASSERT_EQ(camera.accessRequests.size(), 1u) << "the next mirror session asks again";
    camera.answerAccess(true);
    camera.finishStart();
    EXPECT_TRUE(manager.isRunning());
    EXPECT_EQ(manager.authorizationStatus(), CameraAuthorization::authorized);

    // A session without a working input still counts as running.
    FakeCamera second;
    WebcamManager other(second);
    other.start();
    second.finishStart(CameraStartResult::noInput);
    EXPECT_TRUE(other.isRunning());
}

TEST_F(WebcamFixture, FramesAreAnnouncedOnlyWhileRunningAndShutdownStopsEverything) {
    QSignalSpy frames(&manager, &WebcamManager::frameArrived);
    // No pane has started yet, so this frame must not be announced.
    camera.deliver(QImage(2, 2, QImage::Format_RGB32));
    EXPECT_EQ(frames.count(), 0);
    manager.start();
    manager.start();
    camera.finishStart();
    camera.deliver(QImage(2, 2, QImage::Format_RGB32));
    EXPECT_EQ(frames.count(), 1);
    // Drops both panes at once, yet the camera gets a single stop.
    manager.stopAll();
    EXPECT_FALSE(manager.isRunning());
    EXPECT_EQ(manager.showingPanes(), 0);
    EXPECT_EQ(camera.stops, 1);
}

TEST_F(WebcamFixture, RequestAccessIfNeededCopiesAKnownAnswer) {
    // Set after the manager was built, so the status has to be read afresh. A restricted camera
    // answers false at once, without a question.
    camera.status = CameraAuthorization::restricted;
    std::optional<bool> answer;
    manager.requestAccessIfNeeded([&](bool granted) { answer = granted; });
    EXPECT_EQ(answer, false);
    EXPECT_EQ(manager.authorizationStatus(), CameraAuthorization::restricted);
    EXPECT_TRUE(camera.accessRequests.empty());

    camera.status = CameraAuthorization::notDetermined;
    // Now nothing is known, so the callback has to wait for the answer and gets true from it.
    manager.requestAccessIfNeeded([&](bool granted) { answer = granted; });
    camera.answerAccess(true);
    EXPECT_EQ(answer, true);
    EXPECT_EQ(manager.authorizationStatus(), CameraAuthorization::authorized);
}

} // namespace
} // namespace tw
