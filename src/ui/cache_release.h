#pragma once

#include "platform/main_queue.h"

namespace tw::ui {

// Gives the painter's frame caches (layer images, shades, text pictures)
// back to the system once paints have stopped for a while: worth their
// memory only while frames follow each other.
class FrameCacheRelease {
public:
    explicit FrameCacheRelease(MainQueue& queue) : queue_(queue) {}
    // A paint ended; the caches go a quiet second after the last one.
    void painted();

private:
    void releaseWhenQuiet();

    MainQueue& queue_;
    Seconds lastPaint_ = -1;
    TimerToken timer_;
};

} // namespace tw::ui
