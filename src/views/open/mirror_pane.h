#pragma once

#include "ui/view_host.h"

#include <functional>

namespace tw {

class Settings;

// What the mirror shows of the camera service, as plain values and calls so
// that the camera service (or a test's fake) can feed it.
struct MirrorCamera {
    bool isRunning = false;
    bool hasCamera = false;
    // The live picture, drawn while running.
    std::function<ui::Node()> preview;
    // Counted by the service: each pane on screen starts it once and stops it
    // once when it leaves.
    std::function<void()> start, stop;
};

// The camera mirror of the home page: the live picture, or a placeholder
// saying whether there is a camera, clipped to a circle or a rounded
// rectangle by "mirrorShape". The camera runs only while a pane is on screen.
struct MirrorPane {
    static ui::Node view(const MirrorCamera& camera, const Settings& settings);
};

} // namespace tw
