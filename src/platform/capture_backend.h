#pragma once

#include "platform/camera.h"

#include <QImage>
#include <QVariant>
#include <functional>

namespace tw {

// The media framework behind `ThreadedCamera`. `defaultDevice` is asked on
// the main thread; every other call comes on the camera's own thread, one
// after the other.
class CaptureBackend {
public:
    struct Events {
        // After each `open`: running, refused or no input (more calls are ignored).
        std::function<void(CameraStartResult)> opened;
        std::function<void(const QImage&)> frame;
    };

    virtual ~CaptureBackend() = default;
    // Set once, before the camera thread uses the backend.
    virtual void setEvents(Events events) = 0;
    // The default video input as the framework names it; null when none.
    virtual QVariant defaultDevice() = 0;
    // Whether `device` may be opened now (the rights on its node).
    virtual bool mayOpen(const QVariant& device) = 0;
    // Starts capturing from `device`; `opened` follows, at once or later.
    virtual void open(const QVariant& device) = 0;
    virtual void close() = 0;
    // Ends what was made on the camera thread; the last call.
    virtual void tearDown() = 0;
};

} // namespace tw
