/*
 * Picks a camera format by comparing rank tuples from left to right, so an earlier field outweighs
 * all later ones. On equal ranks the first in the list stays.
 */
#include "platform/capture_format.h"

#include <tuple>

namespace tw {

namespace {
constexpr double mirrorFrameRate = 30;
const QSize mirrorSize(640, 480);

// Lower is better.
auto rank(const CaptureFormat& f) {
    const qint64 area = qint64(f.resolution.width()) * f.resolution.height();
    const int tier = f.resolution == mirrorSize ? 0 : f.resolution.height() >= mirrorSize.height() ? 1 : 2;
    const bool tooFast = f.maxFrameRate > mirrorFrameRate;
    // Below 480 lines the area is negated so the larger wins: 320 × 240 gives -76800 and sorts
    // before 160 × 120 with -19200.
    return std::make_tuple(f.minFrameRate > mirrorFrameRate, tier, tier == 2 ? -area : area, tooFast,
                           tooFast ? f.maxFrameRate : -f.maxFrameRate);
}
} // namespace

int chooseCaptureFormat(const std::vector<CaptureFormat>& formats) {
    int best = -1;
    for (int i = 0; i < int(formats.size()); ++i) {
        if (formats[i].resolution.isEmpty()) continue;
        if (best < 0 || rank(formats[i]) < rank(formats[best])) best = i;
    }
    return best;
}

} // namespace tw
