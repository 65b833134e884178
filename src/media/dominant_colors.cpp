/*
 * One pass over an image shrunk to 12 by 12 pixels finds the best-scoring pixel and sums up an
 * average. Mostly transparent pixels count for neither, and an image with no other pixels, or a
 * null image, gives the two grays.
 */
#include "media/dominant_colors.h"

#include "core/colors.h"

#include <algorithm>
#include <cmath>

namespace tw {

QColor grayColor() { return QColor::fromRgbF(0.5f, 0.5f, 0.5f); }
QColor darkGrayColor() { return QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3); }

ArtworkColors dominantColors(const QImage& image) {
    const ArtworkColors fallback{grayColor(), darkGrayColor()};
    if (image.isNull()) return fallback;
    constexpr int side = 12;
    // Components are read as stored premultiplied, so faint pixels count dark.
    const QImage small = image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (small.isNull()) return fallback;

    QColor best = grayColor();
    double bestScore = -1;
    int count = 0;
    double sumR = 0, sumG = 0, sumB = 0;
    for (int y = 0; y < side; ++y) {
        const uchar* row = small.constScanLine(y);
        for (int x = 0; x < side; ++x) {
            const uchar* px = row + 4 * x;
            const double r = px[0] / 255.0, g = px[1] / 255.0, b = px[2] / 255.0, a = px[3] / 255.0;
            // An alpha byte of 77 passes, 76 does not.
            if (!(a > 0.3)) continue;
            const double max = std::max({r, g, b});
            const double min = std::min({r, g, b});
            // Black would otherwise divide by zero.
            const double saturation = max == 0 ? 0 : (max - min) / max;
            // Favours saturated pixels with a brightness near 0.65: (0.65, 0, 0) scores 1, (1, 0,
            // 0) scores 0.65 and any gray scores 0, which still beats the starting -1.
            const double score = (1 - std::abs(max - 0.65)) * saturation;
            ++count;
            sumR += r;
            sumG += g;
            sumB += b;
            // On a tie the earlier pixel stays.
            if (score > bestScore) {
                best = QColor::fromRgbF(r, g, b, 1.0);
                bestScore = score;
            }
        }
    }
    if (count == 0) return fallback;
    return {adjusted(best, 0.42, 0.22), QColor::fromRgbF(sumR / count, sumG / count, sumB / count, 1.0)};
}

} // namespace tw
