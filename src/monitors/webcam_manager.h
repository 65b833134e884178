#pragma once

#include "platform/camera.h"

#include <QImage>
#include <QObject>
#include <functional>

namespace tw {

// The camera mirror's service: one capture session, started while at least
// one mirror pane shows (each pane calls `start` when it appears and `stop`
// when it goes), so two open notches share it. Views read the getters and
// follow `changed()`; the preview repaints on `frameArrived()`.
class WebcamManager : public QObject {
    Q_OBJECT
public:
    explicit WebcamManager(Camera& camera, QObject* parent = nullptr);
    ~WebcamManager() override;

    void start();
    void stop();
    // Application shutdown: off, whatever shows.
    void stopAll();
    // Asks only while the answer is not yet known and a camera is there;
    // `done` gets whether access is granted (never without a camera).
    void requestAccessIfNeeded(std::function<void(bool granted)> done);

    bool isRunning() const { return isRunning_; }
    CameraAuthorization authorizationStatus() const { return authorization_; }
    bool hasCamera() const { return hasCamera_; }
    int showingPanes() const { return showing_; }
    // The newest picture while running; null otherwise.
    QImage latestFrame() const;

signals:
    void changed();
    void frameArrived();

private:
    void begin();
    void configureAndRun();
    // True when the running flag changed.
    bool haltSession();
    void endSession();
    void devicesChanged();
    // Reads whether a camera is there, telling of a change; true when one is.
    bool noteDevice();
    void setAuthorization(CameraAuthorization status);

    Camera& camera_;
    bool isRunning_ = false;
    CameraAuthorization authorization_;
    bool hasCamera_;
    int showing_ = 0;
    bool pending_ = false;
    // Each start takes the next number; a start answered after a stop is stale.
    quint64 generation_ = 0;
};

} // namespace tw
