#include "ui/tree_painter.h"

#include "ui/kind_properties.h"
#include "ui/symbols/symbols.h"
#include "ui/text_line.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QScopeGuard>
#include <QStaticText>

#include <cmath>
#include <optional>

namespace tw::ui {

namespace {

// The device's size in pixels (widgets report logical points).
QRect devicePixels(const QPaintDevice* dev) {
    const double scale = dev->devType() == QInternal::Widget ? dev->devicePixelRatioF() : 1.0;
    return QRect(0, 0, int(std::ceil(dev->width() * scale)), int(std::ceil(dev->height() * scale)));
}

// Layer images are reused from frame to frame: a fresh image of a few
// megabytes per layer and frame costs more in page faults than its drawing.
// A layer takes the smallest kept buffer it fits in; buffers are made a
// little larger than asked, so that an area that grows from frame to frame
// (a notch opening) finds one.
std::vector<QImage>& imagePool() {
    static std::vector<QImage>& pool = *new std::vector<QImage>;
    return pool;
}
QImage pooledImage(QSize size) {
    auto& pool = imagePool();
    auto best = pool.end();
    for (auto it = pool.begin(); it != pool.end(); ++it) {
        if (it->width() < size.width() || it->height() < size.height()) continue;
        if (best == pool.end() || qint64(it->width()) * it->height() < qint64(best->width()) * best->height())
            best = it;
    }
    if (best != pool.end()) {
        QImage img = std::move(*best);
        pool.erase(best);
        return img;
    }
    const auto roundUp = [](int n) { return (n + 63) / 64 * 64; };
    return QImage(roundUp(size.width()), roundUp(size.height()), QImage::Format_ARGB32_Premultiplied);
}
void returnImage(QImage&& img) {
    auto& pool = imagePool();
    if (img.isNull() || !img.isDetached()) return;
    pool.push_back(std::move(img));
    if (pool.size() > 8) pool.erase(pool.begin());
}

// Caches of the expensive parts of a frame that rarely change: a shadow
// (per silhouette), a picture of a line of text.
template <typename Key> struct SmallCache {
    std::vector<std::pair<Key, QImage>> entries;
    const QImage* find(const Key& k) const {
        for (const auto& [key, img] : entries)
            if (key == k) return &img;
        return nullptr;
    }
    size_t capacity = 6;
    void insert(Key k, QImage img) {
        if (entries.size() >= capacity) entries.erase(entries.begin());
        entries.emplace_back(std::move(k), std::move(img));
    }
};
struct ShadowKey {
    size_t silhouette;
    QSize size;
    QRgb color;
    double radius;
    bool operator==(const ShadowKey&) const = default;
};
// Shades are images of the whole panel: two of them (opening and open).
SmallCache<ShadowKey>& shadowCache() {
    static auto& c = *new SmallCache<ShadowKey>{{}, 2};
    return c;
}
// The shade each shadowed group cast last, and where: a paint of part of
// the group draws it again as it was (only a change the group's outline
// does not see paints a part; see DamageTracker::look).
struct CastShade {
    const void* owner;
    QString identity;
    QRect area;
    QImage shade;
    QPoint offset;
    ShadowKey shadeKey;
    QTransform device; // the painter's, which `area` is in
};
std::vector<CastShade>& castShades() {
    static auto& c = *new std::vector<CastShade>;
    return c;
}
// A copy, never a pointer: a shadowed child painted meanwhile may add or drop
// shades and so move the others.
std::optional<CastShade> castShadeOf(const void* owner, const QString& identity) {
    for (const CastShade& c : castShades())
        if (c.owner == owner && c.identity == identity) return c;
    return std::nullopt;
}

// A line of text laid out once and drawn from its glyphs after that: as
// Qt's static text, or from a layout of our own where digits sit in cells
// or an emoji sequence keeps to the emoji font.
struct PreparedLine {
    std::optional<QStaticText> plain;
    QList<QGlyphRun> runs;
    double width = 0;
    void draw(QPainter& painter, QPointF topLeft) const {
        if (plain) painter.drawStaticText(topLeft, *plain);
        for (const QGlyphRun& run : runs) painter.drawGlyphRun(topLeft, run);
    }
};
struct LineKey {
    QString text;
    int face;
    bool digits;
    bool operator==(const LineKey&) const = default;
};
size_t qHash(const LineKey& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.face, k.digits); }
struct LineCache {
    int generation = -1;
    QHash<LineKey, PreparedLine> lines;
};
LineCache& lineCache() {
    static auto& c = *new LineCache;
    return c;
}
// A copy: the cache may be cleared while the line is drawn (QStaticText and
// QGlyphRun share their data, so copying costs nothing).
PreparedLine preparedLine(const QString& text, const TextFace& face, bool digits) {
    LineCache& cache = lineCache();
    if (cache.generation != textFaceGeneration()) {
        cache.generation = textFaceGeneration();
        cache.lines.clear();
    }
    const LineKey key{text, face.index, digits};
    if (auto it = cache.lines.constFind(key); it != cache.lines.constEnd()) return *it;
    if (cache.lines.size() >= 1024) cache.lines.clear();
    PreparedLine line;
    if (needsOwnLayout(text, digits)) {
        LaidOutLine laid = layOutLine(text, face, digits);
        line.runs = std::move(laid.runs);
        line.width = laid.width;
    } else {
        QStaticText plain(text);
        plain.setTextFormat(Qt::PlainText);
        plain.prepare(QTransform(), face.font);
        line.width = plain.size().width();
        line.plain = std::move(plain);
    }
    cache.lines.insert(key, line);
    return line;
}

// Pictures of single lines of text (scrolling titles), per device scale.
struct TextImageKey {
    QString text;
    int face;
    QRgb color;
    double scale;
    bool operator==(const TextImageKey&) const = default;
};
SmallCache<TextImageKey>& textImages() {
    static auto& c = *new SmallCache<TextImageKey>;
    return c;
}
size_t qHash(const TextImageKey& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.face, k.color, k.scale); }
// Pictures of the texts of a group whose scale is on its way somewhere.
QHash<TextImageKey, QImage>& scalingTexts() {
    static auto& c = *new QHash<TextImageKey, QImage>;
    return c;
}
// A digest of an image's alpha: what a shadow is made of.
size_t silhouetteOf(const QImage& img) {
    size_t h = 1469598103934665603ull;
    const int w = img.width(), rows = img.height();
    for (int y = 0; y < rows; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) h = (h ^ qAlpha(line[x])) * 1099511628211ull;
    }
    return h;
}

} // namespace

qint64 TreePainter::releaseFrameCaches() {
    const qint64 held = frameCacheBytes();
    std::vector<QImage>().swap(imagePool());
    decltype(textImages().entries)().swap(textImages().entries);
    QHash<TextImageKey, QImage>().swap(scalingTexts());
    decltype(shadowCache().entries)().swap(shadowCache().entries);
    std::vector<CastShade>().swap(castShades());
    return held;
}

qint64 TreePainter::frameCacheBytes() {
    qint64 bytes = 0;
    for (const QImage& img : imagePool()) bytes += img.sizeInBytes();
    for (const auto& [key, img] : textImages().entries) bytes += img.sizeInBytes();
    for (const QImage& img : scalingTexts()) bytes += img.sizeInBytes();
    for (const auto& [key, img] : shadowCache().entries) bytes += img.sizeInBytes();
    for (const CastShade& c : castShades())
        if (!shadowCache().find(c.shadeKey)) bytes += c.shade.sizeInBytes(); // else shared with the cache
    return bytes;
}

void TreePainter::drawTextLine(QPainter& painter, QPointF topLeft, const QString& text, const TextStyle& style) {
    const TextFace& face = textFace(style);
    painter.setFont(face.font);
    preparedLine(text, face, style.monospacedDigits).draw(painter, topLeft);
}

namespace {

QImage makeTextImage(const QString& text, const TextStyle& style, const QColor& color, double scale) {
    const TextFace& face = textFace(style);
    const PreparedLine line = preparedLine(text, face, style.monospacedDigits);
    const QSize pixels(int(std::ceil((line.width + 2) * scale)), int(std::ceil(face.lineHeight * scale)));
    QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        p.setFont(face.font);
        p.setPen(color);
        const double top = (face.lineHeight - face.metrics.height()) / 2;
        line.draw(p, QPointF(0, top));
    }
    return image;
}

TextImageKey textImageKey(const QString& text, const TextStyle& style, const QColor& color, double scale) {
    return {text, textFace(style).index * 2 + (style.monospacedDigits ? 1 : 0), color.rgba(), scale};
}

} // namespace

const QImage& TreePainter::textImage(const QString& text, const TextStyle& style, const QColor& color, double scale) {
    const TextImageKey key = textImageKey(text, style, color, scale);
    if (const QImage* found = textImages().find(key)) return *found;
    textImages().insert(key, makeTextImage(text, style, color, scale));
    return textImages().entries.back().second;
}

const QImage& TreePainter::scaledTextPicture(const QString& text, const TextStyle& style, const QColor& color,
                                             double scale) {
    auto& pictures = scalingTexts();
    const TextImageKey key = textImageKey(text, style, color, scale);
    if (auto it = pictures.constFind(key); it != pictures.constEnd()) return *it;
    // A few hundred texts show at once; more than that are not all moving.
    if (pictures.size() >= 512) pictures.clear();
    return *pictures.insert(key, makeTextImage(text, style, color, scale));
}

namespace {

// A transparent layer covering `area` of the device; drawn through
// `transform`, it takes the same coordinates as `painter`.
struct Layer {
    QImage buffer; // from the pool; `image` is the part of it in use
    QImage image;
    QTransform transform;
    Layer(const QPainter& painter, const QRect& area)
        : buffer(pooledImage(area.size())),
          image(buffer.bits(), area.width(), area.height(), buffer.bytesPerLine(), QImage::Format_ARGB32_Premultiplied),
          transform(painter.deviceTransform() * QTransform::fromTranslate(-area.x(), -area.y())) {
        image.fill(Qt::transparent);
    }
    ~Layer() {
        image = QImage();
        returnImage(std::move(buffer));
    }
    Layer(const Layer&) = delete;
};

// Draws a device-pixel image at its place, whatever the painter's transform.
// Pixel for pixel, so with no smoothing asked for: with it Qt takes its
// transforming path (and its threads) even for a copy.
void drawPixels(QPainter& painter, const QImage& image, const QRect& pixels, double opacity) {
    const double dpr = painter.device()->devicePixelRatioF();
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(QRectF(pixels), image, QRectF(QPointF(), QSizeF(pixels.size())));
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

// Draws a device-pixel image at its place through `path` (in the painter's
// coordinates), antialiased at the path's edge: a curved clip in one pass.
// With `cut`, only the part of the shape over the image is filled.
void drawPixelsThrough(QPainter& painter, const QImage& image, const QRect& pixels, const QPainterPath& path,
                       double opacity, bool cut = false) {
    const double dpr = painter.device()->devicePixelRatioF();
    QPainterPath devicePath = painter.deviceTransform().map(path);
    if (cut) {
        QPainterPath pixelsPath;
        pixelsPath.addRect(QRectF(pixels));
        devicePath = devicePath.intersected(pixelsPath);
    }
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setOpacity(painter.opacity() * opacity);
    painter.setPen(Qt::NoPen);
    QBrush brush(image);
    brush.setTransform(QTransform::fromTranslate(pixels.x(), pixels.y()));
    painter.setBrush(brush);
    // The brush repeats its image: nothing is drawn beyond the image's pixels.
    painter.setClipRect(pixels, Qt::IntersectClip);
    painter.drawPath(devicePath);
    painter.restore();
}

// The shade of a layer's silhouette for `key`, tinted: soft, so blurred
// from a smaller copy of the alpha, scaled back once here rather than on
// every frame that draws it.
QImage shadeOf(const QImage& layer, const ShadowKey& key, const QColor& color) {
    if (const QImage* cached = shadowCache().find(key)) return *cached;
    const int k = key.radius >= 8 ? 4 : key.radius >= 4 ? 2 : 1;
    QImage shade = k == 1 ? layer.copy()
                          : layer.scaled(std::max(1, key.size.width() / k), std::max(1, key.size.height() / k),
                                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    blurImage(shade, int(std::lround(key.radius / k)));
    {
        QPainter sp(&shade);
        sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        sp.fillRect(shade.rect(), color);
    }
    if (k != 1) shade = shade.scaled(key.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    shadowCache().insert(key, shade);
    return shade;
}

// Keeps the shade a group cast: in place of its own, or of the oldest of eight.
void keepCastShade(CastShade shade) {
    auto& shades = castShades();
    for (CastShade& c : shades)
        if (c.owner == shade.owner && c.identity == shade.identity) {
            c = std::move(shade);
            return;
        }
    if (shades.size() >= 8) shades.erase(shades.begin());
    shades.push_back(std::move(shade));
}

// A cast shade at its place (`whole`, the group's device pixels), drawn only
// over `area`.
void drawShade(QPainter& painter, const CastShade& cast, const QRect& whole, const QRect& area, double opacity) {
    painter.save();
    painter.setClipRect(painter.deviceTransform().inverted().mapRect(QRectF(area)), Qt::IntersectClip);
    drawPixels(painter, cast.shade, whole.translated(cast.offset), opacity);
    painter.restore();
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

void TreePainter::paint(QPainter& painter, const Element& root, const QRectF& area) const {
    // The device pixels this paint may change: the painter's clip, the
    // region its device is being painted in and the area asked for.
    QRect dirty = devicePixels(painter.device());
    if (painter.hasClipping()) dirty &= painter.deviceTransform().mapRect(painter.clipBoundingRect()).toAlignedRect();
    if (const QPaintEngine* engine = painter.paintEngine(); engine && !engine->systemClip().isEmpty())
        dirty &= engine->systemClip().boundingRect();
    if (!area.isEmpty()) dirty &= painter.deviceTransform().mapRect(area).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (dirty.isEmpty()) return;
    viewToDevice_ = painter.deviceTransform();
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    paintElement(painter, root, dirty);
    painter.restore();
}

// How an element is drawn now, and whether it goes through a layer.
struct TreePainter::Look {
    double opacity = 1;
    QTransform transform;
    bool curvedClip = false;
    QColor shadowColor; // with a shadow only
    bool shadow = false;
    // A group drawn at partial opacity goes through a layer so that its
    // children do not show through each other.
    bool groupOpacity = false;
    bool needsLayer() const { return curvedClip || shadow || groupOpacity; }
};

void TreePainter::paintElement(QPainter& painter, const Element& e, const QRect& dirty) const {
    // A part of the tree wholly outside what is painted costs nothing.
    if (shadows_.boundsHold && !e.paintBounds.isEmpty() &&
        !viewToDevice_.mapRect(e.paintBounds).toAlignedRect().adjusted(-1, -1, 1, 1).intersects(dirty))
        return;
    const double opacity = p_.opacity(e);
    if (opacity <= 0.001) return;
    const Look look = lookOf(e, opacity);

    // Text under a scale on its way somewhere is drawn from pictures made at
    // the scale it rests at: its glyphs would be laid out and rasterised
    // again on every frame. It settles sharp, drawn as it is.
    const bool scaling = !e.isLeaf() && scalingScale_ == 0 && look.transform.type() > QTransform::TxTranslate &&
                         p_.isScaling(e);
    if (scaling) scalingScale_ = std::sqrt(std::abs(painter.deviceTransform().determinant()));
    const auto endScaling = qScopeGuard([&] {
        if (scaling) scalingScale_ = 0;
    });
    if (!look.needsLayer()) {
        paintWithoutLayer(painter, e, dirty, look);
        return;
    }
    painter.save();
    painter.setTransform(look.transform, true);
    paintThroughLayer(painter, e, dirty, look);
    painter.restore();
}

TreePainter::Look TreePainter::lookOf(const Element& e, double opacity) const {
    const auto& d = e.data();
    const bool effect = e.kind() == NodeKind::effect;
    Look look;
    look.opacity = opacity;
    look.transform = p_.transform(e);
    look.curvedClip = effect && d.clip() && d.clip()->build;
    if (effect && d.shadow()) look.shadowColor = presentedColor(p_, e, Animated::shadow);
    look.shadow = look.shadowColor.isValid() && look.shadowColor.alpha() > 0 && d.shadow();
    look.groupOpacity = opacity < 0.999 && !e.isLeaf();
    return look;
}

void TreePainter::paintWithoutLayer(QPainter& painter, const Element& e, const QRect& dirty, const Look& look) const {
    const auto& d = e.data();
    const bool clips = (e.kind() == NodeKind::effect && d.clip()) || e.kind() == NodeKind::scroll;
    if (e.isLeaf()) {
        // A leaf wholly outside what is painted costs nothing.
        const double reach = d.stroke() ? d.stroke()->width + 2 : 2;
        const QRectF r = p_.frame(e).adjusted(-reach, -reach, reach, reach);
        if (!painter.deviceTransform().mapRect(look.transform.mapRect(r)).toAlignedRect().intersects(dirty)) return;
    }
    if (look.opacity >= 0.999 && look.transform.isIdentity() && !clips) {
        paintContent(painter, e, dirty);
        return;
    }
    painter.save();
    if (!look.transform.isIdentity()) painter.setTransform(look.transform, true);
    painter.setOpacity(painter.opacity() * look.opacity);
    if (clips) painter.setClipRect(p_.frame(e), Qt::IntersectClip);
    paintContent(painter, e, dirty);
    painter.restore();
}

QRect TreePainter::layerReach(const QPainter& painter, const Element& e, const Look& look) const {
    const auto& d = e.data();
    // Nothing shows outside a clip.
    QRectF reach = look.curvedClip ? p_.frame(e) : bounds(e);
    if (look.shadow) {
        const double spread = d.shadow()->radius * 1.5;
        reach |= reach.translated(d.shadow()->offset).adjusted(-spread, -spread, spread, spread);
    }
    return painter.deviceTransform().mapRect(reach.adjusted(-2, -2, 2, 2)).toAlignedRect() &
           devicePixels(painter.device());
}

void TreePainter::paintThroughLayer(QPainter& painter, const Element& e, const QRect& dirty, const Look& look) const {
    const auto& d = e.data();
    // A shadow is made from the whole group's outline; while the host says
    // that outline has not changed, the shade it cast last still holds.
    const std::optional<CastShade> cast =
        look.shadow ? castShadeOf(shadows_.owner, e.identity) : std::optional<CastShade>();
    const bool current = cast && cast->device == painter.deviceTransform() && shadows_.current &&
                         shadows_.current->contains(e.identity);
    // Only the part of the device the group can touch goes through the layer,
    // and of that only what this paint changes.
    const QRect whole = current ? cast->area : layerReach(painter, e, look);
    const QRect area = whole & dirty;
    if (area.isEmpty()) return;
    if (look.curvedClip && !look.shadow && !look.groupOpacity) {
        paintClipped(painter, e, area, look.opacity);
        return;
    }
    // The shade cast last is drawn again when the outline cannot have changed
    // since: on a paint of a part of the group, or when the host says so.
    const bool reuseShade = look.shadow && cast && cast->area == whole && cast->device == painter.deviceTransform() &&
                            (area != whole || current);
    if (reuseShade) {
        drawShade(painter, *cast, whole, area, look.opacity);
        if (!look.groupOpacity) {
            // The group itself needs no layer of its own.
            if (look.curvedClip) paintClipped(painter, e, area, look.opacity);
            else paintContent(painter, e, dirty);
            return;
        }
    }
    // A new shade needs the whole group drawn; else only the part painted.
    const QRect layerArea = look.shadow && !reuseShade ? whole : area;
    Layer layer(painter, layerArea);
    paintContentInto(layer.image, layer.transform, e, layerArea);
    if (look.shadow && !reuseShade) {
        const double scale = std::sqrt(std::abs(painter.deviceTransform().determinant()));
        const ShadowKey key{silhouetteOf(layer.image), whole.size(), look.shadowColor.rgba(), d.shadow()->radius * scale};
        const QPointF off = painter.deviceTransform().map(d.shadow()->offset) - painter.deviceTransform().map(QPointF());
        const CastShade made{shadows_.owner, e.identity, whole, shadeOf(layer.image, key, look.shadowColor),
                             off.toPoint(), key, painter.deviceTransform()};
        keepCastShade(made);
        if (shadows_.cast) shadows_.cast->insert(e.identity);
        drawShade(painter, made, whole, area, look.opacity);
    }
    if (look.curvedClip) {
        // Antialiased curved clip: the layer shows only through the shape.
        const auto params = presentedValues(p_, e, Animated::clip);
        drawPixelsThrough(painter, layer.image, layerArea, d.clip()->path(p_.frame(e), params), look.opacity);
    } else {
        drawPixels(painter, layer.image, layerArea, look.opacity);
    }
}

void TreePainter::paintContentInto(QImage& image, const QTransform& transform, const Element& e,
                                   const QRect& pixels) const {
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    p.setWorldTransform(transform);
    const QTransform outside = viewToDevice_;
    viewToDevice_ = outside * QTransform::fromTranslate(-pixels.x(), -pixels.y());
    paintContent(p, e, pixels.translated(-pixels.topLeft()));
    viewToDevice_ = outside;
}

void TreePainter::paintClipped(QPainter& painter, const Element& e, const QRect& shown, double opacity) const {
    const auto& d = e.data();
    const QRectF frame = p_.frame(e);
    const auto params = presentedValues(p_, e, Animated::clip);
    const QPainterPath path = d.clip()->path(frame, params);
    const QTransform toDevice = painter.deviceTransform();
    const QTransform fromDevice = toDevice.inverted();
    // Nothing shows outside the shape.
    const QRect pathPixels = toDevice.mapRect(path.boundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
    const QRect area = shown & pathPixels;
    if (area.isEmpty()) return;
    // What lies wholly inside the shape has no edge to smooth: it is painted
    // in place; only what lies along the edge goes through layers.
    const auto inside = [&](const QRect& part) { return path.contains(fromDevice.mapRect(QRectF(part))); };
    const auto inPlace = [&](const QRect& part) {
        painter.save();
        painter.setClipRect(fromDevice.mapRect(QRectF(part)), Qt::IntersectClip);
        paintContent(painter, e, part);
        painter.restore();
    };
    const auto throughLayer = [&](const QRect& part) {
        Layer layer(painter, part);
        paintContentInto(layer.image, layer.transform, e, part);
        // A shape far larger than the part is cut to it first: the
        // rasteriser would otherwise work through all of it.
        const bool cut = qint64(pathPixels.width()) * pathPixels.height() > 32 * qint64(part.width()) * part.height();
        drawPixelsThrough(painter, layer.image, part, path, opacity, cut);
    };
    if (inside(area)) {
        inPlace(area);
        return;
    }
    // A small area (a spectrum's tick) is not worth cutting up.
    QRect interior;
    if (d.clip()->interior && toDevice.type() <= QTransform::TxScale && qint64(area.width()) * area.height() > 64 * 64) {
        const QRectF r = toDevice.mapRect(d.clip()->interior(frame, params));
        if (!r.isEmpty()) {
            // Whole pixels only.
            interior = QRect(QPoint(int(std::ceil(r.left())), int(std::ceil(r.top()))),
                             QPoint(int(std::floor(r.right())) - 1, int(std::floor(r.bottom())) - 1)) &
                       area;
        }
    }
    if (interior.isEmpty()) {
        throughLayer(area);
        return;
    }
    inPlace(interior);
    for (const QRect& part : QRegion(area) - interior) {
        if (inside(part)) inPlace(part);
        else throughLayer(part);
    }
}

QRectF TreePainter::bounds(const Element& e) const {
    const QRectF frame = p_.frame(e);
    QRectF r = frame;
    for (const auto& c : e.children) {
        // Only effects and transitions move what is below them.
        const bool moves = c->kind() == NodeKind::effect || (c->data().transition && c->data().transition->scale != 1);
        r |= moves ? p_.transform(*c).mapRect(bounds(*c)) : bounds(*c);
    }
    // Nothing shows outside a clip, however far the content reaches.
    const bool clips = (e.kind() == NodeKind::effect && e.data().clip()) || e.kind() == NodeKind::scroll;
    return clips ? r & frame : r;
}

void TreePainter::paintContent(QPainter& painter, const Element& e, const QRect& dirty) const {
    const auto& d = e.data();
    const QRectF r = p_.frame(e);
    switch (e.kind()) {
    case NodeKind::color:
        if (const QColor c = presentedColor(p_, e, Animated::fill); c.alpha() > 0)
            painter.fillRect(r, c);
        break;
    case NodeKind::shape: {
        const auto params = presentedValues(p_, e, Animated::shape);
        QPainterPath path = d.shape().path(r, params);
        const auto trim = presentedValues(p_, e, Animated::trim);
        if (trim[0] > 0 || trim[1] < 1) path = trimmedPath(path, trim[0], trim[1]);
        if (d.fill()) {
            if (d.fill()->stops.empty()) {
                // A clear fill (a background shown only when selected) draws nothing.
                if (const QColor c = presentedColor(p_, e, Animated::fill); c.alpha() > 0)
                    painter.fillPath(path, c);
            } else {
                QLinearGradient g(r.x() + r.width() * d.fill()->start.x(), r.y() + r.height() * d.fill()->start.y(),
                                  r.x() + r.width() * d.fill()->end.x(), r.y() + r.height() * d.fill()->end.y());
                for (const auto& s : d.fill()->stops) g.setColorAt(std::clamp(s.at, 0.0, 1.0), s.color);
                painter.fillPath(path, g);
            }
        }
        if (d.stroke()) {
            QPen pen(presentedColor(p_, e, Animated::stroke), d.stroke()->width, Qt::SolidLine,
                     d.stroke()->cap, d.stroke()->join);
            pen.setMiterLimit(d.stroke()->miterLimit);
            if (!d.stroke()->dashes.empty() && d.stroke()->width > 0) {
                // Qt counts dashes in pen widths; ours are points.
                QList<qreal> pattern;
                for (double len : d.stroke()->dashes) pattern << std::max(len, 0.01) / d.stroke()->width;
                if (pattern.size() % 2) pattern << pattern; // an odd list repeats to dash, gap, dash…
                pen.setDashPattern(pattern);
                pen.setDashOffset(d.stroke()->dashOffset / d.stroke()->width);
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
        const QColor c = presentedColor(p_, e, Animated::fill);
        Symbols::draw(painter, r, d.symbolName(), c);
        break;
    }
    case NodeKind::image:
        if (!d.image().isNull()) {
            painter.save();
            painter.setClipRect(r, Qt::IntersectClip);
            const QSizeF natural = d.image().deviceIndependentSize();
            const QSizeF s = natural.scaled(r.size(), d.imageFills() ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
            painter.drawImage(QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s), d.image());
            painter.restore();
        }
        break;
    case NodeKind::customPaint:
        if (d.paint()) {
            painter.save();
            d.paint()(painter, r, p_.now(), presentedValues(p_, e, Animated::paint));
            painter.restore();
        }
        break;
    default:
        for (const Element* c : e.drawOrder()) paintElement(painter, *c, dirty);
        break;
    }
}

void TreePainter::paintField(QPainter& painter, const Element& e, const QRectF& r) const {
    const auto& d = e.data();
    const QFont font = fontFor(d.textStyle());
    const QFontMetricsF m(font);
    const QColor color = presentedColor(p_, e, Animated::fill);
    painter.save();
    painter.setClipRect(r, Qt::IntersectClip);
    painter.setFont(font);
    const double baseline = r.y() + (r.height() - m.height()) / 2 + m.ascent();
    // Input method text shows at the caret, underlined, until committed.
    const int caret = std::clamp(e.caret, 0, int(d.text().size()));
    const QString shown = e.focused ? d.text().left(caret) + e.preedit + d.text().mid(caret) : d.text();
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
    painter.drawText(QPointF(left, baseline), empty ? d.placeholder() : shown);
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
    const TextFace& face = textFace(d.textStyle());
    const QColor color = presentedColor(p_, e, Animated::fill);
    painter.setFont(face.font);
    painter.setPen(color);
    const double line = r.height() / std::max<size_t>(1, e.lines.size());
    double y = r.y();
    for (const QString& text : e.lines) {
        const double top = y + (line - face.metrics.height()) / 2;
        if (scalingScale_ > 0) {
            const QImage& picture = scaledTextPicture(text, d.textStyle(), color, scalingScale_);
            painter.drawImage(QPointF(r.x(), top - (face.lineHeight - face.metrics.height()) / 2), picture);
        } else {
            preparedLine(text, face, d.textStyle().monospacedDigits).draw(painter, QPointF(r.x(), top));
        }
        if (d.textStyle().strikeOut && !text.isEmpty()) {
            // Through the middle of each line's own glyphs.
            const double baseline = top + face.metrics.ascent();
            const double width = std::min(r.width(), face.metrics.horizontalAdvance(text));
            const double thickness = std::max(1.0, face.metrics.lineWidth());
            painter.fillRect(QRectF(r.x(), baseline - face.metrics.strikeOutPos() - thickness / 2, width, thickness), color);
        }
        y += line;
    }
}

} // namespace tw::ui
