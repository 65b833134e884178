#pragma once

#include <QObject>
#include <QRectF>
#include <vector>

namespace tw {

// One viewable client window of the window manager.
struct StackedWindow {
    QRectF frame; // logical points, like the screens port
    bool fullscreen = false;
    bool operator==(const StackedWindow&) const = default;
};

// The desktop's managed windows in stacking order, for telling which screens
// a fullscreen window covers.
class FullscreenProbe : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Begins following the window manager; changed() is signalled from then on.
    virtual void start() = 0;
    // Viewable managed windows, topmost first. Empty without a window
    // manager: then nothing is ever fullscreen.
    virtual std::vector<StackedWindow> stackedWindows() = 0;

signals:
    // The stacking, a window's state, place or visibility, or the window
    // manager itself changed.
    void changed();
};

} // namespace tw
