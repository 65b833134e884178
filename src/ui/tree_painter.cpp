#include "ui/tree_painter.h"

#include "ui/symbols/symbols.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace tw::ui {

namespace {

// The device's size in pixels (widgets report logical points).
QRect devicePixels(const QPaintDevice* dev) {
    const double scale = dev->devType() == QInternal::Widget ? dev->devicePixelRatioF() : 1.0;
    return QRect(0, 0, int(std::ceil(dev->width() * scale)), int(std::ceil(dev->height() * scale)));
}

// Layer images are reused from frame to frame: a fresh image of a few
// megabytes per layer and frame costs more in page faults than its drawing.
std::vector<QImage>& imagePool() {
    static std::vector<QImage>& pool = *new std::vector<QImage>;
    return pool;
}
QImage pooledImage(QSize size) {
    auto& pool = imagePool();
    for (auto it = pool.begin(); it != pool.end(); ++it) {
        if (it->size() != size || it->devicePixelRatio() != 1) continue;
        QImage img = std::move(*it);
        pool.erase(it);
        return img;
    }
    return QImage(size, QImage::Format_ARGB32_Premultiplied);
}
void returnImage(QImage&& img) {
    auto& pool = imagePool();
    if (img.isNull() || !img.isDetached()) return;
    pool.push_back(std::move(img));
    if (pool.size() > 8) pool.erase(pool.begin());
}

// Caches of the expensive parts of a frame that rarely change: the mask of
// a curved clip (per shape, size and place) and a shadow (per silhouette).
template <typename Key> struct SmallCache {
    std::vector<std::pair<Key, QImage>> entries;
    const QImage* find(const Key& k) const {
        for (const auto& [key, img] : entries)
            if (key == k) return &img;
        return nullptr;
    }
    void insert(Key k, QImage img) {
        if (entries.size() >= 6) entries.erase(entries.begin());
        entries.emplace_back(std::move(k), std::move(img));
    }
};
struct MaskKey {
    std::vector<double> params;
    QRectF frame;
    QTransform transform;
    QRect area;
    const void* shape;
    bool operator==(const MaskKey&) const = default;
};
struct ShadowKey {
    size_t silhouette;
    QSize size;
    QRgb color;
    double radius;
    bool operator==(const ShadowKey&) const = default;
};
SmallCache<MaskKey>& maskCache() {
    static auto& c = *new SmallCache<MaskKey>;
    return c;
}
SmallCache<ShadowKey>& shadowCache() {
    static auto& c = *new SmallCache<ShadowKey>;
    return c;
}
// A digest of an image's alpha: what a shadow is made of.
size_t silhouetteOf(const QImage& img) {
    size_t h = 1469598103934665603ull;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) h = (h ^ qAlpha(line[x])) * 1099511628211ull;
    }
    return h;
}

} // namespace

qint64 TreePainter::releaseFrameCaches() {
    const qint64 held = frameCacheBytes();
    std::vector<QImage>().swap(imagePool());
    decltype(maskCache().entries)().swap(maskCache().entries);
    return held;
}

qint64 TreePainter::frameCacheBytes() {
    qint64 bytes = 0;
    for (const QImage& img : imagePool()) bytes += img.sizeInBytes();
    for (const auto& [key, img] : maskCache().entries) bytes += img.sizeInBytes();
    return bytes;
}

namespace {

// A transparent layer covering `pixels` of the device; its painter draws in
// the same coordinates as `painter`.
struct Layer {
    QImage image;
    QRect pixels;
    QTransform transform;
    Layer(const QPainter& painter, const QRect& area)
        : image(pooledImage(area.size())), pixels(area),
          transform(painter.deviceTransform() * QTransform::fromTranslate(-area.x(), -area.y())) {
        image.fill(Qt::transparent);
    }
    ~Layer() { returnImage(std::move(image)); }
    Layer(const Layer&) = delete;
    void begin(QPainter& p) {
        p.begin(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        p.setWorldTransform(transform);
    }
};

// Draws a device-pixel image at its place, whatever the painter's transform.
void drawPixels(QPainter& painter, const QImage& image, const QRect& pixels, double opacity) {
    const double dpr = painter.device()->devicePixelRatioF();
    painter.save();
    painter.setWorldTransform(QTransform());
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(QRectF(QPointF(pixels.topLeft()) / dpr, QSizeF(pixels.size()) / dpr), image);
    painter.restore();
}

void boxPass(std::vector<int>& a, int w, int h, int r, bool horizontal) {
    std::vector<int> out(a.size());
    const int n = horizontal ? w : h, lines = horizontal ? h : w;
    const double div = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) {
            i = std::clamp(i, 0, n - 1);
            return horizontal ? a[l * w + i] : a[i * w + l];
        };
        int sum = 0;
        for (int i = -r; i <= r; ++i) sum += (i < 0 || i >= n) ? 0 : at(i);
        for (int i = 0; i < n; ++i) {
            (horizontal ? out[l * w + i] : out[i * w + l]) = int(sum / div);
            const int add = i + r + 1, drop = i - r;
            sum += (add < n ? at(add) : 0) - (drop >= 0 ? at(drop) : 0);
        }
    }
    a.swap(out);
}

} // namespace

void blurImage(QImage& image, int radius) {
    if (radius <= 0 || image.isNull()) return;
    const int w = image.width(), h = image.height();
    std::vector<int> alpha(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) alpha[size_t(y) * w + x] = qAlpha(line[x]);
    }
    const int r = std::max(1, radius / 3);
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(alpha, w, h, r, true);
        boxPass(alpha, w, h, r, false);
    }
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) line[x] = qRgba(0, 0, 0, std::clamp(alpha[size_t(y) * w + x], 0, 255));
    }
}

void TreePainter::paint(QPainter& painter, const Element& root) const {
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    paintElement(painter, root);
    painter.restore();
}

void TreePainter::paintElement(QPainter& painter, const Element& e) const {
    const double opacity = p_.opacity(e);
    if (opacity <= 0.001) return;
    const auto& d = e.data();
    painter.save();
    painter.setTransform(p_.transform(e), true);

    const bool effect = e.kind() == NodeKind::effect;
    const bool curvedClip = effect && d.clip && d.clip->build;
    QColor shadowColor;
    if (effect && d.shadow) shadowColor = p_.color(e, QStringLiteral("shadow"), d.shadow->color);
    const bool shadow = shadowColor.isValid() && shadowColor.alpha() > 0 && d.shadow;
    // A group drawn at partial opacity goes through a layer so that its
    // children do not show through each other.
    const bool groupOpacity = opacity < 0.999 && !e.isLeaf();

    if (!curvedClip && !shadow && !groupOpacity) {
        painter.setOpacity(painter.opacity() * opacity);
        if ((effect && d.clip) || e.kind() == NodeKind::scroll) painter.setClipRect(p_.frame(e), Qt::IntersectClip);
        paintContent(painter, e);
        painter.restore();
        return;
    }

    // Only the part of the device the group can touch goes through the layer.
    QRectF reach = bounds(e);
    if (shadow) {
        const double spread = d.shadow->radius * 1.5;
        reach |= reach.translated(d.shadow->offset).adjusted(-spread, -spread, spread, spread);
    }
    const QRect area = painter.deviceTransform().mapRect(reach.adjusted(-2, -2, 2, 2)).toAlignedRect() &
                       devicePixels(painter.device());
    if (area.isEmpty()) {
        painter.restore();
        return;
    }
    Layer layer(painter, area);
    {
        QPainter lp;
        layer.begin(lp);
        paintContent(lp, e);
        if (curvedClip) {
            // Antialiased curved clip: keep the layer only where the shape is.
            const auto params = p_.value(e.identity, QStringLiteral("clip"), d.clip->params);
            MaskKey key{params, p_.frame(e), painter.deviceTransform(), area, d.clip->build.target<void>()};
            key.shape = nullptr; // builders are pure functions of rect and params
            const QImage* mask = maskCache().find(key);
            if (!mask) {
                QImage img(area.size(), QImage::Format_ARGB32_Premultiplied);
                img.fill(Qt::transparent);
                QPainter mp(&img);
                mp.setRenderHints(QPainter::Antialiasing);
                mp.setWorldTransform(layer.transform);
                mp.fillPath(d.clip->path(p_.frame(e), params), Qt::black);
                mp.end();
                maskCache().insert(key, std::move(img));
                mask = &maskCache().entries.back().second;
            }
            lp.setWorldTransform(QTransform());
            lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            lp.drawImage(QPointF(0, 0), *mask);
        }
    }
    if (shadow) {
        // Shadows are soft: blur a smaller copy of the alpha and scale it back.
        const double scale = std::sqrt(std::abs(painter.deviceTransform().determinant()));
        const double radius = d.shadow->radius * scale;
        const int k = radius >= 8 ? 4 : radius >= 4 ? 2 : 1;
        const ShadowKey key{silhouetteOf(layer.image), area.size(), shadowColor.rgba(), radius};
        const QImage* cached = shadowCache().find(key);
        if (!cached) {
            QImage shade = k == 1 ? layer.image.copy()
                                  : layer.image.scaled(std::max(1, area.width() / k), std::max(1, area.height() / k),
                                                       Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            blurImage(shade, int(std::lround(radius / k)));
            {
                QPainter sp(&shade);
                sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
                sp.fillRect(shade.rect(), shadowColor);
            }
            shadowCache().insert(key, std::move(shade));
            cached = &shadowCache().entries.back().second;
        }
        const QImage& shade = *cached;
        const QPointF off = painter.deviceTransform().map(d.shadow->offset) - painter.deviceTransform().map(QPointF());
        drawPixels(painter, shade, area.translated(off.toPoint()), opacity);
    }
    drawPixels(painter, layer.image, area, opacity);
    painter.restore();
}

QRectF TreePainter::bounds(const Element& e) const {
    QRectF r = p_.frame(e);
    for (const Element* c : e.drawOrder()) r |= p_.transform(*c).mapRect(bounds(*c));
    return r;
}

void TreePainter::paintContent(QPainter& painter, const Element& e) const {
    const auto& d = e.data();
    const QRectF r = p_.frame(e);
    switch (e.kind()) {
    case NodeKind::color:
        painter.fillRect(r, p_.color(e, QStringLiteral("fill"), d.color.value_or(e.foreground)));
        break;
    case NodeKind::shape: {
        const auto params = p_.value(e.identity, QStringLiteral("shape"), d.shape.params);
        QPainterPath path = d.shape.path(r, params);
        const auto trim = p_.value(e.identity, QStringLiteral("trim"), {d.trimFrom, d.trimTo});
        if (trim[0] > 0 || trim[1] < 1) path = trimmedPath(path, trim[0], trim[1]);
        if (d.fill) {
            if (d.fill->stops.empty()) {
                painter.fillPath(path, p_.color(e, QStringLiteral("fill"), d.fill->color));
            } else {
                QLinearGradient g(r.x() + r.width() * d.fill->start.x(), r.y() + r.height() * d.fill->start.y(),
                                  r.x() + r.width() * d.fill->end.x(), r.y() + r.height() * d.fill->end.y());
                for (const auto& s : d.fill->stops) g.setColorAt(std::clamp(s.at, 0.0, 1.0), s.color);
                painter.fillPath(path, g);
            }
        }
        if (d.stroke) {
            QPen pen(p_.color(e, QStringLiteral("stroke"), d.stroke->color), d.stroke->width, Qt::SolidLine,
                     d.stroke->cap, d.stroke->join);
            pen.setMiterLimit(d.stroke->miterLimit);
            if (!d.stroke->dashes.empty() && d.stroke->width > 0) {
                // Qt counts dashes in pen widths; ours are points.
                QList<qreal> pattern;
                for (double len : d.stroke->dashes) pattern << std::max(len, 0.01) / d.stroke->width;
                if (pattern.size() % 2) pattern << pattern; // an odd list repeats to dash, gap, dash…
                pen.setDashPattern(pattern);
                pen.setDashOffset(d.stroke->dashOffset / d.stroke->width);
            }
            painter.strokePath(path, pen);
        }
        break;
    }
    case NodeKind::text:
        paintText(painter, e, r);
        break;
    case NodeKind::textField:
        paintField(painter, e, r);
        break;
    case NodeKind::symbol: {
        const QColor c = p_.color(e, QStringLiteral("fill"), d.color.value_or(e.foreground));
        Symbols::draw(painter, r, d.symbolName, c);
        break;
    }
    case NodeKind::image:
        if (!d.image.isNull()) {
            painter.save();
            painter.setClipRect(r, Qt::IntersectClip);
            const QSizeF natural = d.image.deviceIndependentSize();
            const QSizeF s = natural.scaled(r.size(), d.imageFills ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
            painter.drawImage(QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s), d.image);
            painter.restore();
        }
        break;
    case NodeKind::customPaint:
        if (d.paint) {
            painter.save();
            d.paint(painter, r, p_.now(), p_.value(e.identity, QStringLiteral("paint"), d.paintValues));
            painter.restore();
        }
        break;
    default:
        for (const Element* c : e.drawOrder()) paintElement(painter, *c);
        break;
    }
}

void TreePainter::paintField(QPainter& painter, const Element& e, const QRectF& r) const {
    const auto& d = e.data();
    const QFont font = fontFor(d.textStyle);
    const QFontMetricsF m(font);
    const QColor color = p_.color(e, QStringLiteral("fill"), d.color.value_or(e.foreground));
    painter.save();
    painter.setClipRect(r, Qt::IntersectClip);
    painter.setFont(font);
    const double baseline = r.y() + (r.height() - m.height()) / 2 + m.ascent();
    // Input method text shows at the caret, underlined, until committed.
    const int caret = std::clamp(e.caret, 0, int(d.text.size()));
    const QString shown = e.focused ? d.text.left(caret) + e.preedit + d.text.mid(caret) : d.text;
    const bool empty = shown.isEmpty();
    auto x = [&](int index) { return m.horizontalAdvance(shown.left(index)); };
    const int caretShown = caret + int(e.preedit.size());
    // The caret stays in view: long text moves left once it passes the end.
    const double shift = e.focused ? std::max(0.0, x(caretShown) + 2 - r.width()) : 0;
    const double left = r.x() - shift;
    if (e.focused && e.anchor != caret) {
        const int a = std::min(e.anchor, caret), b = std::max(e.anchor, caret);
        QColor selection = color;
        selection.setAlphaF(selection.alphaF() * 0.3f);
        painter.fillRect(QRectF(left + x(a), baseline - m.ascent(), x(b) - x(a), m.height()), selection);
    }
    QColor pen = color;
    if (empty) pen.setAlphaF(pen.alphaF() * 0.4f);
    painter.setPen(pen);
    painter.drawText(QPointF(left, baseline), empty ? d.placeholder : shown);
    if (e.focused && !e.preedit.isEmpty()) {
        painter.setPen(QPen(color, 1));
        const double y = baseline + m.descent() / 2;
        painter.drawLine(QPointF(left + x(caret), y), QPointF(left + x(caretShown), y));
    }
    if (e.focused) {
        const double cx = left + (empty ? 0 : x(caretShown)) + 0.5;
        painter.setPen(QPen(color, 1));
        painter.drawLine(QPointF(cx, baseline - m.ascent()), QPointF(cx, baseline + m.descent()));
    }
    painter.restore();
}

void TreePainter::paintText(QPainter& painter, const Element& e, const QRectF& r) const {
    const auto& d = e.data();
    const QFont font = fontFor(d.textStyle);
    const QFontMetricsF m(font);
    painter.setFont(font);
    painter.setPen(p_.color(e, QStringLiteral("fill"), d.color.value_or(e.foreground)));
    const double line = r.height() / std::max<size_t>(1, e.lines.size());
    double y = r.y();
    for (const QString& text : e.lines) {
        const double baseline = y + (line - m.height()) / 2 + m.ascent();
        if (!d.textStyle.monospacedDigits) {
            painter.drawText(QPointF(r.x(), baseline), text);
        } else {
            // Digits in cells of the widest digit, so counters do not jitter.
            const double cell = QtTextMeasurer::digitCell(font);
            double x = r.x();
            for (const QChar c : text) {
                const double adv = m.horizontalAdvance(c);
                if (c.isDigit()) {
                    painter.drawText(QPointF(x + (cell - adv) / 2, baseline), QString(c));
                    x += cell;
                } else {
                    painter.drawText(QPointF(x, baseline), QString(c));
                    x += adv;
                }
            }
        }
        y += line;
    }
}

} // namespace tw::ui
