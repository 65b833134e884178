#pragma once

#include "shelf/folder_catcher.h"

#include <QStringList>
#include <optional>

namespace tw {

// Announces each new download in every notch once its size has settled and,
// by "downloadsToShelf", puts it on the shelf.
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

private:
    void announce(const QString& path);
    std::optional<QUrl> lastDownload_;
};

} // namespace tw
