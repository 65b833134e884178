/*
 * Finds the folder where the desktop's screenshot tools save and puts suitable new files from it
 * on the shelf. `folder` gathers the desktop's settings, resolves them to one path and remembers
 * whether that is Pictures itself; this state later decides how strictly `isCatchable` filters and
 * whether `awaitedFolder` names a successor. The base class passes fresh paths to `consider`,
 * which sends images straight to `catchFile` and recordings there once their size has settled.
 */
#include "shelf/screenshot_watcher.h"

#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "core/standard_folders.h"
#include "platform/desktop_settings.h"
#include "platform/file_ops.h"
#include "platform/native_names.h"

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
        // Keys above the first group header are skipped too, as `group` is still empty there.
        if (group != QStringLiteral("General") && group != QStringLiteral("ImageSave")) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        if (key == QStringLiteral("defaultSaveLocation") || key == QStringLiteral("imageSaveLocation")) {
            found = line.mid(eq + 1).trimmed();
            // An empty value does not end the search: a later key, in either group, may still name
            // a folder.
            if (!found.isEmpty()) return found;
        }
    }
    return found;
}

const QString screenshotsName = QStringLiteral("Screenshots");

// What the common tools put in the names they give: the word in English and
// in GNOME's larger translations, or their own marks (scrot, grim, ksnip,
// Flameshot's bare date and time).
const QRegularExpression screenshotNames(
    QStringLiteral("screenshot|screencast|bildschirmfoto|capture d[’']écran|captura de (pantalla|tela|ecrã)|"
                   "schermafbeelding|zrzut ekranu|снимок экрана|_(scrot|grim)[._]|^ksnip_|"
                   "^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d(-\\d\\d)?(_\\d+)?\\.[^.]+$"),
    QRegularExpression::CaseInsensitiveOption);

} // namespace

ScreenshotFolder resolveScreenshotFolder(const ScreenshotFolderSources& s, const FileOps& files) {
    const auto isFolder = [&files](const QString& path) { return files.kind(path) == FileKind::folder; };
    // A named folder counts only if it exists now; otherwise the next source is tried. If
    // Spectacle names "~/Shots" and that is missing, GNOME's folder is used when it is there.
    for (const QString& named : {spectacleFolder(s.spectaclerc), s.gnomeAutoSave}) {
        if (named.isEmpty()) continue;
        const QString path = expandedPath(named, s.home);
        if (isFolder(path)) return {QDir::cleanPath(path)};
    }
    // A pictures folder switched off in the user dirs names the home folder.
    if (!s.pictures.isEmpty() && QDir::cleanPath(s.pictures) != QDir::cleanPath(s.home)) {
        const QString screenshots = s.pictures + QLatin1Char('/') + screenshotsName;
        if (isFolder(screenshots)) return {QDir::cleanPath(screenshots)};
        // The flag makes the watcher filter by name here and look out for the Screenshots folder.
        if (isFolder(s.pictures)) return {QDir::cleanPath(s.pictures), true};
    }
    // Returned without a look at the disk: if the Desktop is missing, the base class waits for it
    // to be created.
    return {QDir::cleanPath(s.desktop)};
}

// The words may stand anywhere in the name, so "My Screenshot (2).png" counts. The tool marks are
// stricter: "x_grim.png" matches but "grim.png" does not, and "ksnip_" must come first.
bool isScreenshotName(const QString& fileName) { return screenshotNames.match(fileName).hasMatch(); }

const QStringList ScreenshotWatcher::imageExtensions{"png", "jpg", "jpeg", "heic", "tiff", "pdf"};
const QStringList ScreenshotWatcher::movieExtensions{"mov", "mp4"};

// Attempts 0 to 59 give a recording about a minute to settle. Unlike a download, one that
// disappears keeps being checked until they run out.
ScreenshotWatcher::ScreenshotWatcher(FolderCatcherServices services, const DesktopSettings& desktop, QObject* parent)
    : FolderCatcher(std::move(services),
                    {QStringLiteral("screenshots"), key::catchScreenshots, 0.6, 59, false}, parent),
      desktop_(desktop) {}

QString ScreenshotWatcher::screenshotDirectory(const DesktopSettings& desktop, const FileOps& files) {
    return screenshotFolder(desktop, files).path;
}

// Reads the sources afresh on each call, so a changed desktop setting takes effect the next time
// the folder is looked up. A missing GNOME value becomes empty, which the resolver skips.
ScreenshotFolder ScreenshotWatcher::screenshotFolder(const DesktopSettings& desktop, const FileOps& files) {
    ScreenshotFolderSources s;
    s.spectaclerc = desktopSettings::configFileText(QStringLiteral("spectaclerc"));
    s.gnomeAutoSave = desktop
                          .gsettingsString(QStringLiteral("org.gnome.gnome-screenshot"),
                                           QStringLiteral("auto-save-directory"))
                          .value_or(QString());
    s.pictures = standardDirectory(StandardFolder::pictures, QStringLiteral("Pictures"));
    s.desktop = standardDirectory(StandardFolder::desktop, QStringLiteral("Desktop"));
    s.home = QDir::homePath();
    return resolveScreenshotFolder(s, files);
}

// Runs at a restart and again when the awaited folder has appeared. Both members are set before
// `changed` is emitted, so a listener reads the new folder; the signal comes even when the path is
// the same.
QString ScreenshotWatcher::folder() {
    const ScreenshotFolder folder = screenshotFolder(desktop_, services().files);
    watchedDirectory_ = folder.path;
    inPictures_ = folder.isPictures;
    emit changed();
    return folder.path;
}

QString ScreenshotWatcher::awaitedFolder() const {
    // With "/home/u/Pictures" standing in, this is "/home/u/Pictures/Screenshots". Once that
    // exists, a scan has `folder` resolve again, which then finds it and clears `inPictures_`.
    return inPictures_ && watchedDirectory_ ? *watchedDirectory_ + QLatin1Char('/') + screenshotsName : QString();
}

bool ScreenshotWatcher::isCatchable(const QString& path) const {
    const QString extension = QFileInfo(path).suffix().toLower();
    const bool movie = movieExtensions.contains(extension);
    if (!movie && !imageExtensions.contains(extension)) return false;
    // Read for each file, because a change of this key alone does not restart the watcher.
    if (movie && !services().settings.get(key::catchScreenRecordings)) return false;
    // Pictures also holds every image the user saves.
    if (inPictures_ && !isScreenshotName(QFileInfo(path).fileName())) return false;
    // A pipe, a device or a link that leads nowhere is no screenshot.
    if (!isRegularFile(path)) return false;
    // Linux screenshot tools leave no mark on what they capture, so every new
    // image of the folder counts, as an unmarked file does.
    return isFresh(path);
}

void ScreenshotWatcher::consider(const QString& path) {
    if (!isCatchable(path)) return;
    // A recording grows while it is made, so it waits for a steady size. An image is caught at
    // once and never enters the size checks.
    if (movieExtensions.contains(QFileInfo(path).suffix().toLower()))
        waitUntilStable(path, [this](const QString& p) { catchFile(p); });
    else
        catchFile(path);
}

void ScreenshotWatcher::catchFile(const QString& path) {
    const QUrl url = nativeNames::fileUrl(path);
    // False from the shelf means no new item was made, so nothing is announced and `lastCatch_`
    // stays. Each file that passes is announced on its own, not in batches as downloads are.
    if (!services().addToShelf || !services().addToShelf(url)) return;
    lastCatch_ = url;
    DiagnosticLog::write(rules().category, QStringLiteral("caught ") + QFileInfo(path).fileName());
    services().notches.expandOnAll(SneakContentType::screenshot, 1.0, QStringLiteral("camera.viewfinder"), 3.0);
    emit changed();
}

} // namespace tw
