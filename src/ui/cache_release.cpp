#include "ui/cache_release.h"

#include "platform/freed_memory.h"
#include "ui/tree_painter.h"

namespace tw::ui {

namespace {
// How long a paint's scratch images are kept for the next one.
constexpr Seconds frameCacheQuiet = 1.0;
} // namespace

void FrameCacheRelease::painted() {
    lastPaint_ = queue_.clock().monotonic();
    // A paint that left no scratch images (a spectrum's tick) needs no timer
    // to give them back.
    if (!timer_.isPending() && TreePainter::frameCacheBytes() > 0)
        timer_ = queue_.after(frameCacheQuiet, [this] { releaseWhenQuiet(); });
}

void FrameCacheRelease::releaseWhenQuiet() {
    const Seconds quiet = queue_.clock().monotonic() - lastPaint_;
    if (quiet < frameCacheQuiet - 1e-3) {
        timer_ = queue_.after(frameCacheQuiet - quiet, [this] { releaseWhenQuiet(); });
        return;
    }
    // Frames have stopped: their scratch images go back to the system.
    if (TreePainter::releaseFrameCaches() > 0) returnFreedMemory();
}

} // namespace tw::ui
