/*
 * Turns a symbol name into a picture in one colour and paints it. The name is resolved to an SVG
 * file, a bundled drawing before a theme icon and a circle when neither is found; the file is
 * rendered at an exact pixel size, tinted and cached. Drawing picks that pixel size from the
 * painter's scale, then copies the picture unscaled where it can. File lookups, parsed files and
 * pictures are kept in static tables without a lock, so calls must not run concurrently.
 */
#include "ui/symbols/symbols.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

// Kept outside the namespaces because Q_INIT_RESOURCE declares a function that has to be found at
// global scope.
static void initSymbolResources() { Q_INIT_RESOURCE(symbols); }

namespace tw {

namespace {

// Our own drawings, for names the theme has no fitting icon for.
const QStringList& ownNames() {
    // Listed once, on first use. The resource has to be registered before the directory is read,
    // since whatever is found then stays for the life of the process.
    static const QStringList names = [] {
        initSymbolResources();
        QStringList out;
        // A name filter would compile a regular expression, and bring in its
        // engine, for one suffix.
        for (const QString& file : QDir(QStringLiteral(":/symbols")).entryList(QDir::Files))
            if (file.endsWith(QLatin1String(".svg"))) out << file.chopped(4);
        return out;
    }();
    return names;
}

// Name → Adwaita symbolic icon (context/name, without "-symbolic.svg").
const QHash<QString, QString>& themeNames() {
    // Several names may share an icon, as cloud and cloud.fill do, so the table cannot be read
    // backwards. A bundled drawing of the same name takes precedence over an entry here.
    static const QHash<QString, QString> table = {
        {"airpods.max", "devices/audio-headphones"},
        {"airpods.pro", "devices/audio-headset"},
        {"arrow.2.squarepath", "status/media-playlist-repeat"},
        {"arrow.down.doc", "actions/document-save"},
        {"arrow.up.forward.app.fill", "actions/send-to"},
        {"backward.fill", "actions/media-skip-backward"},
        {"forward.fill", "actions/media-skip-forward"},
        {"play.fill", "actions/media-playback-start"},
        {"pause.fill", "actions/media-playback-pause"},
        {"shuffle", "status/media-playlist-shuffle"},
        {"battery.0", "status/battery-level-0"},
        {"battery.25", "status/battery-level-20"},
        {"battery.50", "status/battery-level-50"},
        {"battery.75", "status/battery-level-70"},
        {"battery.100", "status/battery-level-100"},
        {"battery.100.bolt", "status/battery-level-100-charged"},
        {"calendar", "mimetypes/x-office-calendar"},
        {"calendar.badge.clock", "status/appointment-soon"},
        {"camera.viewfinder", "devices/camera-photo"},
        {"web.camera", "devices/camera-web"},
        {"video.fill", "devices/camera-video"},
        {"video.slash", "status/camera-disabled"},
        {"checkmark", "actions/object-select"},
        {"checkmark.circle.fill", "emblems/emblem-ok"},
        {"chevron.down", "ui/pan-down"},
        {"chevron.up", "ui/pan-up"},
        {"chevron.right", "ui/pan-end"},
        {"largecircle.fill.circle", "ui/radio-checked"},
        {"cloud", "status/weather-overcast"},
        {"cloud.fill", "status/weather-overcast"},
        {"cloud.sun", "status/weather-few-clouds"},
        {"cloud.sun.fill", "status/weather-few-clouds"},
        {"cloud.moon.fill", "status/weather-few-clouds-night"},
        {"cloud.fog.fill", "status/weather-fog"},
        {"cloud.drizzle.fill", "status/weather-showers-scattered"},
        {"cloud.rain.fill", "status/weather-showers"},
        {"cloud.heavyrain.fill", "status/weather-showers"},
        {"cloud.snow.fill", "status/weather-snow"},
        {"cloud.bolt.rain.fill", "status/weather-storm"},
        {"sun.max.fill", "status/display-brightness"},
        {"moon.stars.fill", "status/weather-clear-night"},
        {"internaldrive", "devices/drive-harddisk"},
        {"doc", "mimetypes/text-x-generic"},
        {"doc.on.clipboard", "actions/edit-paste"},
        {"doc.on.clipboard.fill", "actions/edit-paste"},
        {"doc.on.doc", "actions/edit-copy"},
        {"dot.radiowaves.right", "devices/bluetooth"},
        {"exclamationmark.triangle", "status/dialog-warning"},
        {"exclamationmark.triangle.fill", "status/dialog-warning"},
        {"folder", "places/folder"},
        {"gearshape", "emblems/emblem-system"},
        {"globe", "legacy/web-browser"},
        {"gamecontroller.fill", "devices/input-gaming"},
        {"headphones", "devices/audio-headphones"},
        {"heart.fill", "emblems/emblem-favorite"},
        {"house.fill", "places/user-home"},
        {"info.circle", "status/dialog-information"},
        {"ipad", "devices/computer-apple-ipad"},
        {"iphone", "devices/phone-apple-iphone"},
        {"keyboard", "devices/input-keyboard"},
        {"keyboard.fill", "status/keyboard-brightness"},
        {"link", "actions/insert-link"},
        {"magicmouse", "devices/input-mouse"},
        {"magnifyingglass", "actions/system-search"},
        {"music.note", "mimetypes/audio-x-generic"},
        {"photo", "mimetypes/image-x-generic"},
        {"pin.fill", "actions/view-pin"},
        {"plus", "actions/list-add"},
        {"questionmark", "status/dialog-question"},
        {"questionmark.app", "status/dialog-question"},
        {"speaker.slash.fill", "status/audio-volume-muted"},
        {"speaker.wave.2.fill", "status/audio-volume-high"},
        {"square.and.arrow.up", "actions/document-send"},
        {"swatchpalette", "legacy/preferences-color"},
        {"text.alignleft", "actions/format-justify-left"},
        {"trash", "places/user-trash"},
        {"tray.and.arrow.down", "actions/document-save"},
        {"tray.and.arrow.down.fill", "actions/document-save"},
        {"wifi", "status/network-wireless-signal-excellent"},
        {"wifi.slash", "status/network-wireless-offline"},
        {"xmark.circle.fill", "actions/edit-clear"},
    };
    return table;
}

// Remembers misses too, as an empty string: a missing icon is searched for once, and one installed
// later is not noticed while the process runs.
QString themeFile(const QString& relative) {
    static QHash<QString, QString> found;
    if (auto it = found.constFind(relative); it != found.constEnd()) return *it;
    const QString path = QStringLiteral("icons/Adwaita/scalable/%1-symbolic.svg").arg(relative);
    QString file = QStandardPaths::locate(QStandardPaths::GenericDataLocation, path);
    // The standard locations follow the environment, which may leave this directory out, so it is
    // tried by itself.
    if (file.isEmpty() && QFile::exists(QStringLiteral("/usr/share/") + path)) file = QStringLiteral("/usr/share/") + path;
    found.insert(relative, file);
    return file;
}

// The table owns the parsed file and callers only borrow the pointer. A file that fails to parse
// stays in the table as well, so it is not read again, and gives null each time.
QSvgRenderer* renderer(const QString& file) {
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    auto& r = renderers[file];
    if (!r) r = std::make_shared<QSvgRenderer>(file);
    return r->isValid() ? r.get() : nullptr;
}

QString keyOf(const QString& name, QSize px, const QColor& c) {
    // An opaque white plus at 16 by 16 gives plus|16x16|ffffffff. The colour includes its alpha,
    // so differently faded copies are separate entries.
    return QStringLiteral("%1|%2x%3|%4").arg(name).arg(px.width()).arg(px.height()).arg(c.rgba(), 8, 16);
}

} // namespace

QStringList Symbols::names() {
    QStringList out = ownNames();
    out += themeNames().keys();
    out.sort();
    return out;
}

bool Symbols::isKnown(const QString& name) {
    // Known means listed, not installed: a theme name whose file is absent still counts, and
    // source gives the circle for it.
    return ownNames().contains(name) || themeNames().contains(name);
}

QString Symbols::source(const QString& name) {
    if (ownNames().contains(name)) return QStringLiteral(":/symbols/%1.svg").arg(name);
    if (auto it = themeNames().constFind(name); it != themeNames().constEnd()) {
        const QString file = themeFile(*it);
        // An icon the installed theme lacks falls through to the circle, just like an unknown
        // name.
        if (!file.isEmpty()) return file;
    }
    return QStringLiteral(":/symbols/circle.svg");
}

QImage Symbols::image(const QString& name, QSize pixels, const QColor& color) {
    // Entries are inserted at the default cost of 1, so the limit is 256 pictures whatever their
    // size.
    static QCache<QString, QImage> cache(256);
    if (pixels.isEmpty()) return {};
    const QString key = keyOf(name, pixels, color);
    // The copy shares its pixels with the entry and stays valid after the entry is evicted.
    if (QImage* hit = cache.object(key)) return *hit;

    QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and the tint below depends on the alpha being zero
    // wherever nothing is drawn.
    img.fill(Qt::transparent);
    // If the file cannot be parsed, the picture stays transparent and is cached like any other.
    if (QSvgRenderer* r = renderer(source(name))) {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QSizeF natural = r->defaultSize();
        // Without a usable size in the file, a square stands in, so that there is a ratio to keep.
        if (natural.isEmpty()) natural = QSizeF(16, 16);
        // A 16 by 16 icon in 48 by 32 pixels becomes 32 by 32 and is centred with 8 pixels free on
        // either side.
        const QSizeF fitted = natural.scaled(QSizeF(pixels), Qt::KeepAspectRatio);
        r->render(&p, QRectF(QPointF((pixels.width() - fitted.width()) / 2, (pixels.height() - fitted.height()) / 2),
                             fitted));
        // Symbolic icons are one colour: keep their alpha, take our colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // Source-in multiplies the colour's alpha by the drawn alpha, so a half-transparent colour
        // gives a half-transparent symbol with its smooth edges kept.
        p.fillRect(img.rect(), color);
    }
    // The cache takes ownership of its own QImage and may evict entries on insertion, so the local
    // one is returned.
    cache.insert(key, new QImage(img));
    return img;
}

void Symbols::draw(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color) {
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Only the horizontal scale counts, and shrinking does not lower the resolution. A 16 unit
    // square under a scale of 1.5 at pixel ratio 2 asks for 48 pixels.
    const double scale = std::max(1.0, painter.worldTransform().m11()) * dpr;
    // At least one pixel each way, as image returns nothing for an empty size.
    const QSize px((rect.size() * scale).toSize().expandedTo(QSize(1, 1)));
    QImage img = image(name, px, color);
    // Where the picture lands pixel for pixel (no rotation, no scale in
    // between), it is copied there: smoothing would take Qt's slow path.
    const QTransform device = painter.deviceTransform();
    const QRectF onDevice = device.mapRect(rect);
    // The pixel size was rounded, so a small difference is expected: a width of 16.3 at ratio 1
    // gives 16 pixels and still passes.
    if (device.type() <= QTransform::TxScale && std::abs(onDevice.width() - px.width()) < 0.5 &&
        std::abs(onDevice.height() - px.height()) < 0.5) {
        // The device transform holds more than the world one (a widget's
        // offset in its window, the pixel ratio): the world is chosen so the
        // whole maps to a plain move to the rounded device pixel.
        const QTransform toPixel = QTransform::fromTranslate(std::round(onDevice.x()), std::round(onDevice.y()));
        painter.save();
        // Transforms apply from left to right. The inverse followed by the world transform cancels
        // everything but the part Qt adds after the world, which then cancels too, leaving
        // toPixel. At ratio 2 with a world offset of 10, device pixel 21 goes back to 0.5, on to
        // 10.5, and Qt doubles that to 21.
        painter.setWorldTransform(toPixel * device.inverted() * painter.worldTransform());
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QPointF(0, 0), img);
        painter.restore();
        return;
    }
    // Rotated, sheared or differently sized targets have the picture stretched into the rectangle,
    // under the render hints the caller set.
    painter.drawImage(rect, img);
}

} // namespace tw
