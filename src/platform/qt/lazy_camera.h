#pragma once

#include "platform/camera.h"
#include "platform/linux/v4l2_video_inputs.h"
#include "platform/main_queue.h"

#include <QObject>
#include <memory>

namespace tw {

// The camera as the app sees it from launch: whether there is one, and when
// one comes or goes, is read from the kernel's device nodes; the camera that
// captures is made by `load` on the first request for access or a session,
// so the media framework behind it stays out of memory until then. When
// `load` gives nothing, access is granted and every session runs without a
// picture.
class LazyCamera final : public QObject, public Camera {
    Q_OBJECT
public:
    using Loader = std::function<std::unique_ptr<Camera>()>;
    // `queue` hands over the answers given without a capture camera.
    LazyCamera(MainQueue& queue, Loader load, QString deviceFolder = QStringLiteral("/dev"), QObject* parent = nullptr);
    ~LazyCamera() override;

    void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
    bool hasDevice() const override { return inputs_.hasCaptureDevice(); }
    CameraAuthorization authorization() const override;
    void requestAccess(std::function<void(bool granted)> done) override;
    void start(std::function<void(CameraStartResult)> done) override;
    void stop() override;
    QImage latestFrame() const override;

    bool isLoaded() const { return loaded_ != nullptr; }

private:
    Camera* loaded();

    MainQueue& queue_;
    Loader load_;
    bool triedLoading_ = false;
    std::unique_ptr<Camera> loaded_;
    Handlers handlers_;
    V4l2VideoInputs inputs_;
    Lifetime lifetime_;
};

} // namespace tw
