/*
 * Runs dominantColors() over a table of small images and compares both resulting colours with
 * expected values. The primary is a colour picked from the image, sometimes lifted, while the
 * secondary is the average of the pixels that count. Images with no such pixels fall back to gray
 * and dark gray.
 */
#include "core/colors.h"
#include "media/dominant_colors.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

// A 12 × 12 image (the size colours are read at, so no scaling blends
// pixels) with its top `split` rows in `top` and the rest in `bottom`.
QImage twoBands(QColor top, QColor bottom, int split = 6) {
    QImage image(12, 12, QImage::Format_ARGB32);
    image.fill(bottom);
    QPainter painter(&image);
    // Source mode replaces pixels, alpha included. The default mode would blend a translucent top
    // with the bottom already there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(0, 0, 12, split, top);
    return image;
}

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(r, g, b); }

TEST(DominantColors, Table) {
    struct Case {
        const char* label;
        QImage image;
        QColor primary;
        QColor secondary;
    };
    QImage largeRed(64, 48, QImage::Format_RGB32);
    largeRed.fill(Qt::red);
    // Equal bands make the averages easy to check: white and (0.2, 0, 0) give (0.6, 0.5, 0.5).
    // Alpha 76 is 76/255, about 0.298.
    const std::vector<Case> cases = {
        {"solid red, scaled down", largeRed, rgb(1, 0, 0), rgb(1, 0, 0)},
        {"all transparent", twoBands(Qt::transparent, Qt::transparent), grayColor(), darkGrayColor()},
        {"alpha at the threshold is skipped", twoBands(QColor(255, 0, 0, 76), QColor(0, 0, 255, 76)), grayColor(),
         darkGrayColor()},
        {"tie keeps the earlier pixel", twoBands(Qt::blue, Qt::red), rgb(0, 0, 1), rgb(0.5, 0, 0.5)},
        {"mid brightness beats full brightness", twoBands(Qt::red, QColor::fromRgbF(0, 0.65, 0)), rgb(0, 0.65, 0),
         rgb(0.5, 0.325, 0)},
        {"dark colour is lifted, gray never wins", twoBands(Qt::white, QColor::fromRgbF(0.2, 0, 0)),
         rgb(0.42, 0, 0), rgb(0.6, 0.5, 0.5)},
        {"half transparent red is read premultiplied", twoBands(QColor(255, 0, 0, 128), QColor(255, 0, 0, 128)),
         rgb(0.5, 0, 0), rgb(0.5, 0, 0)},
        {"null image", QImage(), grayColor(), darkGrayColor()},
    };
    for (const Case& c : cases) {
        const ArtworkColors colors = dominantColors(c.image);
        // The tolerance absorbs 8-bit rounding: alpha 128 gives 128/255, about 0.502, where the
        // table says 0.5.
        EXPECT_TRUE(isApproximately(colors.primary, c.primary, 0.01))
            << c.label << ": primary " << colors.primary.name().toStdString();
        EXPECT_TRUE(isApproximately(colors.secondary, c.secondary, 0.01))
            << c.label << ": secondary " << colors.secondary.name().toStdString();
    }
}

} // namespace
} // namespace tw::test
