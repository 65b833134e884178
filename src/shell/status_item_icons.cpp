#include "shell/status_item_icons.h"

#include "core/app_identity.h"
#include "core/standard_folders.h"
#include "ui/symbols/symbols.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cstring>

static void initStatusItemIconResources() { Q_INIT_RESOURCE(status_item_icons); }

namespace tw {

QString trayIconFile(const QString& symbol) {
    static const QHash<QString, QString> names{
        {QStringLiteral("rectangle.topthird.inset.filled"), QStringLiteral("tarnwick-notch-symbolic")},
        {QStringLiteral("sparkles"), QStringLiteral("tarnwick-sparkle-symbolic")},
        {QStringLiteral("circle.dashed"), QStringLiteral("tarnwick-circle-symbolic")},
        {QStringLiteral("bolt.horizontal.fill"), QStringLiteral("tarnwick-bolt-symbolic")},
    };
    return names.value(symbol);
}

QString trayIconFolder() {
    // Tray hosts take a folder named "icons" (KDE reads the application's name from the one above).
    return standardDirectory(StandardFolder::caches, QStringLiteral(".cache")) + QLatin1Char('/') + appId +
           QStringLiteral("/icons");
}

namespace {

// True when `path` holds `content` afterwards.
bool putIcon(const QString& path, const QByteArray& content) {
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return true;
    existing.close();
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

} // namespace

StatusImage trayImage(const QString& symbol, const QString& folder) {
    StatusImage image;
    // The icon files' own colour: a host that does not recolour still shows
    // a mid grey on a dark panel and on a light one.
    const QColor grey(0x80, 0x80, 0x80);
    for (int size : {16, 22, 32, 48})
        image.pixmaps.addPixmap(QPixmap::fromImage(Symbols::image(symbol, {size, size}, grey)));
    const QString file = trayIconFile(symbol);
    if (file.isEmpty()) return image;
    // The notch glyph goes by the name it is installed under in the icon theme.
    const QString name = file == QLatin1String("tarnwick-notch-symbolic") ? trayIconName : file;
    initStatusItemIconResources();
    QFile source(QStringLiteral(":/tray/%1.svg").arg(file));
    if (!source.open(QIODevice::ReadOnly) || !QDir().mkpath(folder)) return image;
    const QByteArray svg = source.readAll();
    // Without the file a host would look the name up in vain: pixmaps only then.
    if (!putIcon(folder + QLatin1Char('/') + name + QStringLiteral(".svg"), svg)) return image;
    image.iconName = name;
    image.themeFolder = folder;
    // Xapp's watcher hands a host the file's path, and Cinnamon's panel takes
    // a path holding "symbolic" for a theme icon's name: it draws nothing.
    const QString plain = file.chopped(qsizetype(std::strlen("-symbolic")));
    if (putIcon(folder + QLatin1Char('/') + plain + QStringLiteral(".svg"), svg)) image.plainIconName = plain;
    return image;
}

} // namespace tw
