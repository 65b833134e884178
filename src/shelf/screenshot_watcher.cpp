#include "shelf/screenshot_watcher.h"

#include "app/core/diagnostic_log.h"
#include "app/core/helpers.h"
#include "app/core/settings.h"
#include "platform/desktop_settings.h"
#include "platform/file_facts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tw {

namespace {

QString expandedPath(QString value, const QString& home) {
    value = value.trimmed();
    if (value.startsWith(QStringLiteral("file:"))) value = QUrl(value).toLocalFile();
    if (value == QStringLiteral("~")) return home;
    if (value.startsWith(QStringLiteral("~/"))) return home + value.mid(1);
    return value;
}

// The first save folder spectaclerc names, in its [General] or [ImageSave] group.
QString spectacleFolder(const QString& text) {
    QString group;
    QString found;
    for (const QString& raw : text.split('\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith('[')) {
            group = line.mid(1, line.indexOf(']') - 1);
            continue;
        }
        if (group != QStringLiteral("General") && group != QStringLiteral("ImageSave")) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        if (key == QStringLiteral("defaultSaveLocation") || key == QStringLiteral("imageSaveLocation")) {
            found = line.mid(eq + 1).trimmed();
            if (!found.isEmpty()) return found;
        }
    }
    return found;
}

} // namespace

QString resolveScreenshotFolder(const ScreenshotFolderSources& s) {
    for (const QString& named : {spectacleFolder(s.spectaclerc), s.gnomeAutoSave}) {
        if (named.isEmpty()) continue;
        const QString path = expandedPath(named, s.home);
        if (fileFacts::isDirectory(path)) return QDir::cleanPath(path);
    }
    if (!s.pictures.isEmpty()) {
        const QString screenshots = s.pictures + QStringLiteral("/Screenshots");
        if (fileFacts::isDirectory(screenshots)) return QDir::cleanPath(screenshots);
        if (fileFacts::isDirectory(s.pictures)) return QDir::cleanPath(s.pictures);
    }
    return QDir::cleanPath(s.desktop);
}

const QStringList ScreenshotWatcher::imageExtensions{"png", "jpg", "jpeg", "heic", "tiff", "pdf"};
const QStringList ScreenshotWatcher::movieExtensions{"mov", "mp4"};

ScreenshotWatcher::ScreenshotWatcher(FolderCatcherServices services, QObject* parent)
    : FolderCatcher(std::move(services),
                    {QStringLiteral("screenshots"), key::catchScreenshots.key(), 0.6, 59, false}, parent) {}

QString ScreenshotWatcher::screenshotDirectory() {
    ScreenshotFolderSources s;
    s.spectaclerc = desktopSettings::configFileText(QStringLiteral("spectaclerc"));
    s.gnomeAutoSave =
        desktopSettings::gsettingsString(QStringLiteral("org.gnome.gnome-screenshot"), QStringLiteral("auto-save-directory"));
    s.pictures = standardDirectory(StandardFolder::pictures, QStringLiteral("Pictures"));
    s.desktop = standardDirectory(StandardFolder::desktop, QStringLiteral("Desktop"));
    s.home = QDir::homePath();
    return resolveScreenshotFolder(s);
}

QString ScreenshotWatcher::folder() {
    const QString folder = screenshotDirectory();
    watchedDirectory_ = folder;
    emit changed();
    return folder;
}

void ScreenshotWatcher::setLastCatch(const QUrl& url) {
    lastCatch_ = url;
    emit changed();
}

bool ScreenshotWatcher::isCatchable(const QString& path) const {
    const QString extension = QFileInfo(path).suffix().toLower();
    const bool movie = movieExtensions.contains(extension);
    if (!movie && !imageExtensions.contains(extension)) return false;
    if (movie && !services().settings.get(key::catchScreenRecordings)) return false;
    // Linux screenshot tools leave no mark on what they capture, so every new
    // image of the folder counts, as an unmarked file does.
    return isFresh(path);
}

void ScreenshotWatcher::consider(const QString& path) {
    if (!isCatchable(path)) return;
    if (movieExtensions.contains(QFileInfo(path).suffix().toLower()))
        waitUntilStable(path, [this](const QString& p) { catchFile(p); });
    else
        catchFile(path);
}

void ScreenshotWatcher::catchFile(const QString& path) {
    const QUrl url = QUrl::fromLocalFile(path);
    if (!services().addToShelf || !services().addToShelf(url)) return;
    lastCatch_ = url;
    DiagnosticLog::write(rules().category, QStringLiteral("caught ") + QFileInfo(path).fileName());
    services().notches.expandOnAll(SneakContentType::screenshot, 1.0, QStringLiteral("camera.viewfinder"), 3.0);
    emit changed();
}

} // namespace tw
