/*
 * Picks finished downloads out of the files that newly appear in the Downloads folder, and
 * announces them in batches. The base class passes each fresh path to `consider`, which drops
 * unsuitable ones and starts the size check. `finished` then runs for each settled file and keeps
 * the newest in `latest_`, which `settledTogether` announces after the last of the batch.
 */
#include "shelf/download_watcher.h"

#include "core/diagnostic_log.h"
#include "core/settings.h"
#include "core/standard_folders.h"
#include "platform/file_ops.h"
#include "platform/native_names.h"

#include <QDir>
#include <QFileInfo>

namespace tw {

const QStringList DownloadWatcher::inProgressExtensions{"download", "crdownload", "part", "partial", "opdownload", "tmp"};

// Attempts 0 to 599 are 600 checks a second apart, so a download has about ten minutes to settle;
// one that disappears is dropped at its next check.
DownloadWatcher::DownloadWatcher(FolderCatcherServices services, QObject* parent)
    : FolderCatcher(std::move(services),
                    {QStringLiteral("downloads"), key::catchDownloads, 0.8, 599, true}, parent) {}

QString DownloadWatcher::downloadsFolder() {
    const QString folder = QDir::cleanPath(standardDirectory(StandardFolder::downloads, QStringLiteral("Downloads")));
    // Without a Downloads folder the desktop names the home folder; watching it would catch everything.
    if (folder == QDir::cleanPath(QDir::homePath())) return {};
    return folder;
}

QString DownloadWatcher::folder() {
    const QString folder = downloadsFolder();
    if (folder.isEmpty())
        DiagnosticLog::write(rules().category, QStringLiteral("not watching: the Downloads folder is the home folder"));
    return folder;
}

void DownloadWatcher::consider(const QString& path) {
    // Only the last suffix counts: "a.pdf.part" is skipped, and its rename to "a.pdf" comes here
    // as a new name.
    if (inProgressExtensions.contains(QFileInfo(path).suffix().toLower())) return;
    // A folder unpacked here, a pipe or a link that leads nowhere has no size that settles.
    if (!isRegularFile(path) || !isFresh(path)) return;
    waitUntilStable(path, [this](const QString& p) { finished(p); });
}

void DownloadWatcher::finished(const QString& path) {
    const QUrl url = nativeNames::fileUrl(path);
    DiagnosticLog::write(rules().category, QStringLiteral("finished ") + QFileInfo(path).fileName());
    if (services().settings.get(key::downloadsToShelf) && services().addToShelf) services().addToShelf(url);
    const double created = services().files.creationTime(path).value_or(0);
    // On equal times the later to settle wins; a file with no creation time counts as 0 and never
    // displaces a dated one.
    if (!latest_ || created >= latestCreated_) {
        latest_ = url;
        latestCreated_ = created;
    }
}

void DownloadWatcher::settledTogether() {
    if (!latest_) return;
    // Emptying `latest_` lets the next batch start anew, whatever `latestCreated_` still holds.
    lastDownload_ = std::exchange(latest_, std::nullopt);
    services().notches.expandOnAll(SneakContentType::download, 1.0, QStringLiteral("arrow.down.circle.fill"), 3.0);
    emit changed();
}

} // namespace tw
