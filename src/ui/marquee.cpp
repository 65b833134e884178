#include "ui/marquee.h"

#include "ui/text_measurer.h"
#include "ui/tree_painter.h"

#include <QPainter>

#include <cmath>

namespace tw::ui {

double marqueeOffset(Seconds since, double textWidth, const MarqueeStyle& style) {
    const double distance = textWidth + style.gap;
    if (!(distance > 0) || !(style.speed > 0) || !std::isfinite(since) || since <= 0) return 0;
    const Seconds moving = distance / style.speed;
    const Seconds pass = std::max(0.0, style.pause) + moving;
    const Seconds into = std::fmod(since, pass) - std::max(0.0, style.pause);
    if (into <= 0) return 0;
    return -distance * std::min(1.0, into / moving);
}

namespace {

// Device pixels; a wider text (a title of thousands of characters) would
// make a picture of many megabytes.
constexpr double largestTextPicture = 8192;

QString stateKey(const QString& key, const char* what) { return key + QLatin1Char('.') + QLatin1String(what); }

// Two copies of the text at the pass's shift for the paint time, drawn from
// one picture of the text: a frame moves pixels and shapes nothing.
PaintFn scrollingPainter(const QString& text, const MarqueeStyle& style, double textWidth, Seconds start) {
    return [text, style, textWidth, start](QPainter& p, const QRectF& r, Seconds now, const std::vector<double>&) {
        p.setClipRect(r, Qt::IntersectClip);
        const double scale = std::max(1.0, std::sqrt(std::abs(p.deviceTransform().determinant())));
        // Whole device pixels, so the picture is never resampled.
        const auto snapped = [scale](double v) { return std::round(v * scale) / scale; };
        const double x = snapped(r.x() + marqueeOffset(now - start, textWidth, style));
        const double second = x + snapped(textWidth + style.gap);
        const TextFace& face = textFace(style.text);
        if (textWidth * scale <= largestTextPicture) {
            const QImage& picture = TreePainter::textImage(text, style.text, style.color, scale);
            const double top = snapped(r.y() + (r.height() - face.lineHeight) / 2);
            p.drawImage(QPointF(x, top), picture);
            p.drawImage(QPointF(second, top), picture);
        } else {
            // Too wide for one picture: from its glyphs, laid out once.
            const double top = r.y() + (r.height() - face.metrics.height()) / 2;
            p.setPen(style.color);
            TreePainter::drawTextLine(p, QPointF(x, top), text, style.text);
            TreePainter::drawTextLine(p, QPointF(second, top), text, style.text);
        }
    };
}

} // namespace

Node marquee(const BuildContext& context, const QString& key, const QString& text, const MarqueeStyle& style) {
    const QString widthKey = stateKey(key, "textWidth"), boxKey = stateKey(key, "boxWidth"),
                  startKey = stateKey(key, "start");
    const double textWidth = context.state(widthKey, 0.0).toDouble();
    const double boxWidth = context.state(boxKey, 0.0).toDouble();
    const bool scrolls = textWidth > boxWidth + 1;
    const auto restart = [context, startKey] { context.setState(startKey, context.monotonic()); };

    // Measures one copy at its natural width; keyed by the text so that a new
    // text of the same width still starts its passes again.
    Node measure = ui::text(text, style.text)
                       .fixedSize()
                       .opacity(0)
                       .allowsHitTesting(false)
                       .accessible({.hidden = true})
                       .id(QStringLiteral("measure:") + QString::number(qHash(text)))
                       .onSizeChange([context, widthKey, restart](QSizeF s) {
                           context.setState(widthKey, s.width());
                           restart();
                       });

    Node shown;
    if (scrolls) {
        const Seconds start = context.state(startKey, context.monotonic()).toDouble();
        // Repainted as often as the text moves by a device pixel.
        const double pixelsPerSecond = style.speed * context.devicePixelRatio();
        shown = customPaint(scrollingPainter(text, style, textWidth, start))
                    .accessible(AccessibleRole::staticText, text)
                    .timeline(pixelsPerSecond > 0 ? 1 / pixelsPerSecond : 0)
                    .id(QStringLiteral("scrolling"))
                    .testTag(key + QStringLiteral(".scrolling"));
    } else {
        shown = ui::text(text, style.text, style.color)
                    .fixedSize()
                    .id(QStringLiteral("still"))
                    .testTag(key + QStringLiteral(".still"));
    }

    FlexFrame box;
    box.minWidth = 0;
    box.maxWidth = infinity;
    box.minHeight = style.height;
    box.maxHeight = style.height;
    box.alignment = align::leading;
    return zstack({measure, shown}, align::leading)
        .frame(box)
        .onSizeChange([context, boxKey, restart](QSizeF s) {
            context.setState(boxKey, s.width());
            restart();
        })
        .clipped()
        .testTag(key);
}

} // namespace tw::ui
