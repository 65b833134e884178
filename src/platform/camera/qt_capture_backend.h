#pragma once

#include "platform/capture_backend.h"

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

namespace tw {

// The default video input through QtMultimedia: a QCamera in a capture
// session with a video sink, at the format closest to 640 × 480 and 30
// frames a second. Runs as the backend of a `ThreadedCamera`.
class QtCaptureBackend final : public CaptureBackend {
public:
    ~QtCaptureBackend() override;

    void setEvents(Events events) override { events_ = std::move(events); }
    QVariant defaultDevice() override;
    bool mayOpen(const QVariant& device) override;
    void open(const QVariant& device) override;
    void close() override;
    void tearDown() override;

private:
    Events events_;
    QCamera* camera_ = nullptr;
    QMediaCaptureSession* capture_ = nullptr;
    QVideoSink* sink_ = nullptr;
};

} // namespace tw
