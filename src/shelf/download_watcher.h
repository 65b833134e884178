#pragma once

#include "shelf/folder_catcher.h"

#include <QStringList>
#include <optional>

namespace tw {

// Puts each new download, once its size has settled, on the shelf by
// "downloadsToShelf", and announces it in every notch; downloads that settle
// together (an archive unpacked, a sync) are announced once, by the latest.
class DownloadWatcher final : public FolderCatcher {
    Q_OBJECT
public:
    static const QStringList inProgressExtensions;

    explicit DownloadWatcher(FolderCatcherServices services, QObject* parent = nullptr);

    // The last download announced; never cleared.
    const std::optional<QUrl>& lastDownload() const { return lastDownload_; }
    // The user's Downloads folder; empty when it is the home folder itself.
    static QString downloadsFolder();

protected:
    QString folder() override;
    void consider(const QString& path) override;
    void settledTogether() override;

private:
    void finished(const QString& path);
    std::optional<QUrl> lastDownload_;
    // The newest download since the last announcement, and when it was made.
    std::optional<QUrl> latest_;
    double latestCreated_ = 0;
};

} // namespace tw
