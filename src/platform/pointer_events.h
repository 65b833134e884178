#pragma once

#include <QPointF>
#include <cstdint>
#include <functional>

namespace tw {

// The window system's time of an input event, in milliseconds: every report
// of one press (to us and to the window under it) carries the same time.
using EventTime = std::uint32_t;

// Pointer activity anywhere on the desktop, our own windows included.
// Locations are in logical points, origin at the top left of the desktop.
class PointerEvents {
public:
    struct Handlers {
        std::function<void()> moved;
        // Vertical delta in points; negative scrolls down (the content moves up).
        std::function<void(double deltaY)> scrolled;
        std::function<void(EventTime)> leftDown;
        std::function<void()> leftUp;
        // Any button went down, the left one included; never the wheel's.
        std::function<void(EventTime)> buttonDown;
    };

    virtual ~PointerEvents() = default;
    // Replaces any handlers given before. False when the platform cannot
    // watch the pointer; nothing is then delivered.
    virtual bool start(Handlers handlers) = 0;
    // No handler runs afterwards. Harmless when not started.
    virtual void stop() = 0;
    virtual QPointF location() const = 0;
    virtual bool isLeftButtonPressed() const = 0;
};

} // namespace tw
