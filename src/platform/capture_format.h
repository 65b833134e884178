#pragma once

#include <QSize>
#include <vector>

namespace tw {

// One way a camera can deliver pictures.
struct CaptureFormat {
    QSize resolution;
    double minFrameRate = 0;
    double maxFrameRate = 0;
};

// The format for the small mirror: 640 × 480 when offered, else the smallest
// with at least 480 lines, else the largest; among formats that can run at
// 30 frames a second or less while there are any, and of one size the one
// whose fastest rate is nearest 30 without passing it. -1 when there is none.
int chooseCaptureFormat(const std::vector<CaptureFormat>& formats);

} // namespace tw
