/*
 * Checks that symbol names lead to loadable SVG images and that these are drawn in the right
 * shape, colour and place. The drawing tests read pixels back instead of comparing with stored
 * pictures: coverage() counts the solid ones, and the widget test finds the bounds of the dark
 * ones. A name without an image of its own is drawn as the circle, which is why the names are also
 * checked with isKnown().
 */
#include "support/temp_home.h"
#include "ui/symbols/symbols.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The names the views draw; each must have an image of its own.
const QStringList drawn = {
    "battery.0", "battery.25", "battery.50", "battery.75", "battery.100", "battery.100.bolt", "bolt.fill",
    "play.fill", "pause.fill", "backward.fill", "forward.fill", "shuffle", "arrow.2.squarepath", "music.note",
    "moonphase.new.moon", "moonphase.waxing.crescent", "moonphase.first.quarter", "moonphase.waxing.gibbous",
    "moonphase.full.moon", "moonphase.waning.gibbous", "moonphase.last.quarter", "moonphase.waning.crescent",
    "cup.and.saucer", "cup.and.saucer.fill", "cpu", "memorychip", "internaldrive", "wifi", "wifi.slash",
    "wifi.exclamationmark", "cloud", "sun.max.fill", "speaker.wave.2.fill", "speaker.slash.fill", "keyboard.fill",
    "house.fill", "tray.fill", "doc.on.clipboard.fill", "gamecontroller.fill", "airpods", "airpods.pro",
    "airpods.max", "headphones", "applewatch", "iphone", "ipad", "keyboard", "magicmouse", "dot.radiowaves.right",
    "tray.and.arrow.down.fill", "plus.circle.fill", "video.fill", "calendar", "clock", "circle",
    "rectangle.topthird.inset.filled", "sparkles", "circle.dashed", "bolt.horizontal.fill",
    "arrow.up.forward.app.fill", "info.circle", "chevron.right", "arrow.down.circle.fill", "camera.viewfinder",
    "gearshape", "paintbrush", "swatchpalette", "tray.full", "doc.on.clipboard", "stethoscope"};

TEST(Symbols, EveryDrawnNameHasALoadableImage) {
    tw::test::TempHome home;
    for (const QString& name : drawn) {
        // Since an unknown name still gives a picture, the name itself has to be checked. The
        // first unknown one ends the test, while a bad file lets the loop go on and report the
        // others.
        ASSERT_TRUE(tw::Symbols::isKnown(name)) << name.toStdString();
        const QString file = tw::Symbols::source(name);
        EXPECT_TRUE(QFile::exists(file)) << name.toStdString() << " -> " << file.toStdString();
        EXPECT_TRUE(QSvgRenderer(file).isValid()) << name.toStdString();
    }
    // Goes the other way: names the table holds but the list above does not are loaded too.
    for (const QString& name : tw::Symbols::names())
        EXPECT_TRUE(QSvgRenderer(tw::Symbols::source(name)).isValid()) << name.toStdString();
}

// Counts pixels with an alpha above 200, which leaves out the faint ones at smoothed edges. `seen`
// gets the colour of the last one counted in row order and stays untouched if there is none.
int coverage(const QImage& img, QColor* seen = nullptr) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() > 200) {
                ++n;
                if (seen) *seen = c;
            }
        }
    return n;
}

TEST(Symbols, DrawnTintedAndUnknownIsACircle) {
    tw::test::TempHome home;
    QColor seen;
    const QImage play = tw::Symbols::image("play.fill", {32, 32}, QColor(255, 0, 0));
    // Must run before the colour check, because it fills in `seen`.
    EXPECT_GT(coverage(play, &seen), 50);
    EXPECT_EQ(seen.rgb(), QColor(255, 0, 0).rgb());
    EXPECT_FALSE(tw::Symbols::isKnown("no.such.symbol"));
    EXPECT_EQ(tw::Symbols::image("no.such.symbol", {32, 32}, Qt::white),
              tw::Symbols::image("circle", {32, 32}, Qt::white));
    // The moon fills up from new to full.
    EXPECT_LT(coverage(tw::Symbols::image("moonphase.waxing.crescent", {32, 32}, Qt::white)),
              coverage(tw::Symbols::image("moonphase.first.quarter", {32, 32}, Qt::white)));
    EXPECT_LT(coverage(tw::Symbols::image("moonphase.waxing.gibbous", {32, 32}, Qt::white)),
              coverage(tw::Symbols::image("moonphase.full.moon", {32, 32}, Qt::white)));
}

// A symbol drawn by a widget that sits inside another lands where the widget
// asked, whatever the pixel ratio: the widget's offset counts once.
TEST(Symbols, DrawnInsideAnOffsetWidgetStaysInItsBox) {
    class Painting final : public QWidget {
    public:
        using QWidget::QWidget;
        // The symbol's place is given in the widget's own coordinates. With the widget at (10, 8)
        // it belongs at (14, 12) in the window; an offset counted twice would put it at (24, 20),
        // partly outside the expected box.
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            tw::Symbols::draw(p, QRectF(4, 4, 16, 16), "circle", Qt::black);
        }
    };
    QWidget window;
    window.resize(100, 80);
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(Qt::white));
    // The window owns this child and deletes it.
    auto* inner = new Painting(&window);
    inner->setGeometry(10, 8, 40, 30);
    for (const qreal ratio : {1.0, 2.0}) {
        // The picture has `ratio` times the pixels each way, 200x160 at ratio 2, and still
        // measures 100x80 points.
        QImage picture(window.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::white);
        window.render(&picture);
        // Starts as a null rectangle, so the first dark pixel sets it and the later ones widen it.
        QRect ink;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qGray(picture.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
        // The expected box in device pixels: 16x16 at (14, 12) for ratio 1, 32x32 at (28, 24) for
        // ratio 2.
        const QRect box = QRectF(QPointF(14, 12) * ratio, QSizeF(16, 16) * ratio).toRect();
        ASSERT_FALSE(ink.isEmpty()) << ratio;
        EXPECT_TRUE(box.contains(ink)) << ratio << " ink " << ink.x() << "," << ink.y() << " " << ink.width() << "x"
                                       << ink.height();
        // A symbol drawn too small would also lie inside the box. At ratio 2 one left at 16 pixels
        // fails here, as more than 16 are asked for.
        EXPECT_GT(ink.width(), box.width() / 2) << ratio;
    }
}

} // namespace
